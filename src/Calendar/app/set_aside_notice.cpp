#include "Calendar/app/set_aside_notice.h"

#include "Calendar/core/set_aside_listener.h"
#include "Calendar/core/widgets/zh_dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

namespace brindle {

QString set_aside_notice_text(const QString& path, const QString& copy)
{
    return QStringLiteral("数据文件“%1”的内容无法读取，程序已从空白（默认）内容重新开始。\n原文件已另存为：\n%2")
        .arg(QFileInfo(path).fileName(), QDir::toNativeSeparators(copy));
}

void install_set_aside_notice(QWidget* window)
{
    QPointer<QWidget> parent(window);
    set_set_aside_listener([parent](const QString& path, const QString& copy) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        // Posted to the GUI thread; the box waits for the current event to end.
        QTimer::singleShot(0, app, [parent, path, copy] {
            static QSet<QString> told;
            if (told.contains(path))
                return;
            told.insert(path);
            ZhMessageBox::warning(parent, QStringLiteral("数据文件已另存"), set_aside_notice_text(path, copy));
        });
    });
}

} // namespace brindle
