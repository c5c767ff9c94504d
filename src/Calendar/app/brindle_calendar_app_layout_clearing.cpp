// Emptying a layout before it is filled again (the month grid's day cells).
#include "Calendar/app/brindle_calendar_app.h"

#include <QLayout>
#include <QWidget>

namespace brindle {

void BrindleCalendarApp::clear_layout(QLayout* layout)
{
    if (!layout)
        return;
    while (layout->count() > 0) {
        QLayoutItem* item = layout->takeAt(0);
        if (!item)
            break;
        if (QWidget* w = item->widget()) {
            w->hide();
            // Detached now, destroyed on a later turn of the event loop.
            w->setParent(nullptr);
            w->deleteLater();
        } else if (QLayout* nested = item->layout()) {
            clear_layout(nested);
            nested->deleteLater(); // emptied; released with the widgets
            continue;
        }
        delete item; // the taken widget holder or spacer
    }
}

} // namespace brindle
