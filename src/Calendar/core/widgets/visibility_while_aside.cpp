#include "Calendar/core/widgets/visibility_while_aside.h"

#include <QEvent>
#include <QWidget>

namespace brindle {

VisibilityWhileAside::VisibilityWhileAside(QWidget& widget, bool hidden) : hidden_(hidden)
{
    widget.installEventFilter(this);
}

bool VisibilityWhileAside::eventFilter(QObject* watched, QEvent* event)
{
    // Sent to the widget on each setVisible, whether its parent shows or not.
    if (event->type() == QEvent::ShowToParent)
        hidden_ = false;
    else if (event->type() == QEvent::HideToParent)
        hidden_ = true;
    return QObject::eventFilter(watched, event);
}

} // namespace brindle
