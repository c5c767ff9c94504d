#include "Calendar/app/data_save_notice.h"

#include "Calendar/core/atomic_file.h"
#include "Calendar/core/data_saves.h"
#include "Calendar/core/save_failure_text.h"
#include "Calendar/core/widgets/zh_dialogs.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace brindle {

QString data_save_failure_text(const std::exception& error)
{
    const auto* write = dynamic_cast<const FileWriteError*>(&error);
    const QString what = write
        ? QStringLiteral("%1，%2 未能写入").arg(write_failure_cause(*write), QFileInfo(write->path()).fileName())
        : QString::fromUtf8(error.what());
    return QStringLiteral("保存失败：%1。\n刚才的修改仍在本次运行中有效，下一次保存成功时会一并写入；"
                          "若在此之前退出程序，这些修改将丢失。")
        .arg(what);
}

void install_data_save_failure_notice(QWidget* window)
{
    QPointer<QWidget> parent(window);
    set_data_save_failure_listener([parent](const std::exception_ptr& error) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || !error)
            return;
        QString text;
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            text = data_save_failure_text(e);
        } catch (...) {
            return;
        }
        // Posted to the GUI thread; the box waits for the current event to end.
        QTimer::singleShot(0, app, [parent, text] { ZhMessageBox::warning(parent, QStringLiteral("保存失败"), text); });
    });
}

} // namespace brindle
