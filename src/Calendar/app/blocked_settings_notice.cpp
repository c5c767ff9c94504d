#include "Calendar/app/blocked_settings_notice.h"

#include "Calendar/core/settings_file_write.h"
#include "Calendar/core/widgets/zh_dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

namespace brindle {

QString blocked_settings_notice_text(const QString& path)
{
    return QStringLiteral(
               "保存失败：设置文件“%1”的位置上是一个同名文件夹，设置无法写入，本次运行中的设置更改在退出后不会保留。\n"
               "%2\n请移走或改名这个文件夹。")
        .arg(QFileInfo(path).fileName(), QDir::toNativeSeparators(path));
}

void install_blocked_settings_notice(QWidget* window)
{
    QPointer<QWidget> parent(window);
    set_blocked_settings_listener([parent](const QString& path) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        // Posted to the GUI thread; the box waits for the current event to end.
        QTimer::singleShot(0, app, [parent, path] {
            static QSet<QString> told;
            if (told.contains(path))
                return;
            told.insert(path);
            ZhMessageBox::warning(parent, QStringLiteral("设置无法保存"), blocked_settings_notice_text(path));
        });
    });
}

} // namespace brindle
