#include "Calendar/reminders/exclamation_beep.h"

#include <QApplication>

namespace brindle {

bool exclamation_beep()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return false;
    QApplication::beep();
    return true;
}

} // namespace brindle
