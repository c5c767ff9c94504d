#include "Calendar/app/instance_activation.h"

#include "Calendar/core/startup_log.h"

#include <QApplication>

namespace brindle {

void _on_activation_request(const QPointer<QWidget>& registered_window)
{
    QWidget* target = registered_window ? registered_window.data() : QApplication::activeWindow();
    if (!target)
        return;
    // Left in startup.log so a second start can be traced to its effect.
    _startup_mark(QStringLiteral("激活请求：窗口置前"));
    if (target->isMinimized())
        target->showNormal();
    target->show();
    target->raise();
    target->activateWindow();
}

} // namespace brindle
