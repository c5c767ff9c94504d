#include "Calendar/app/grid_date_row.h"

#include <QEvent>

namespace brindle {

bool GridDateRow::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
        setAttribute(Qt::WA_StyledBackground, false);
    return handled;
}

} // namespace brindle
