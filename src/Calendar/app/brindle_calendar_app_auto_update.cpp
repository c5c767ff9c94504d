// The window's side of the automatic update: it keeps the one watcher,
// shows its texts in the status bar and, on a later event-loop turn, offers
// to install a downloaded installer.
#include "Calendar/app/brindle_calendar_app.h"

#include "Calendar/app/floating_status_bar.h"
#include "Calendar/core/console_diagnostic.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "brindle_cloud/auto_update_watcher.h"
#include "brindle_cloud/installer_store.h"
#include "brindle_cloud/update_settings.h"
#include "Calendar/core/widgets/zh_dialogs.h"

#include <QMessageBox>
#include <QPushButton>
#include <exception>

namespace brindle {
namespace app_auto_update {

void record_prompted(const QString& ver)
{
    try {
        cloud::set_prompted_version(ver);
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("record_prompted"));
    }
}

} // namespace app_auto_update

void BrindleCalendarApp::_start_auto_update()
{
    if (!features_.cloud->present())
        return;
    auto* watcher = qobject_cast<cloud::AutoUpdateWatcher*>(auto_update_watcher_.data());
    if (!watcher) {
        // The frameless window has no status bar of its own: the update's
        // texts float over its bottom edge while they are shown.
        if (!update_status_bar_) {
            update_status_bar_ = new FloatingStatusBar(this);
            // The holiday refresh's failure line in the status strip stays readable.
            update_status_bar_->keep_clear_of(ui_.holiday_note_label);
        }
        watcher = new cloud::AutoUpdateWatcher(this);
        connect(watcher, &cloud::AutoUpdateWatcher::download_ready, this,
                [this](const QString& path, const QString& ver) { _on_auto_update_ready(path, ver); });
        connect(watcher, &cloud::AutoUpdateWatcher::state_changed, this,
                [this](const QString& msg) { _on_auto_update_state(msg); });
        auto_update_watcher_ = watcher;
    }
    try {
        watcher->start();
    } catch (const std::exception& error) {
        print_diagnostic_line(QStringLiteral("启动自动更新失败: ") + QString::fromUtf8(error.what()));
    }
}

void BrindleCalendarApp::_on_auto_update_state(const QString& msg)
{
    if (update_status_bar_)
        update_status_bar_->showMessage(msg, 8000);
}

void BrindleCalendarApp::_on_auto_update_ready(const QString& path, const QString& ver)
{
    // Never inside the watcher's signal: the prompt is modal.
    _defer(
        0, [this, path, ver] { _show_auto_update_prompt(path, ver); }, QStringLiteral("auto_update_prompt"));
}

void BrindleCalendarApp::_show_auto_update_prompt(const QString& path, const QString& ver)
{
    if (closing_)
        return;
    try {
        auto* box = new QMessageBox(this);
        box->setWindowTitle(QStringLiteral("发现新版本"));
        box->setIcon(QMessageBox::Information);
        box->setText(QStringLiteral("新版本 v%1 已下载完成。").arg(ver));
        box->setInformativeText(QStringLiteral("点「立即安装」将关闭本程序并启动安装包，安装过程与手动双击安装包一致，"
                                               "您的数据（CData 目录）会保留。"));
        QPushButton* install = box->addButton(QStringLiteral("立即安装"), QMessageBox::AcceptRole);
        box->addButton(QStringLiteral("稍后"), QMessageBox::RejectRole);
        box->setDefaultButton(install);
        exec_dialog(box);
        const bool chose_install = box->clickedButton() == install;
        if (!chose_install) {
            app_auto_update::record_prompted(ver);
            return;
        }
        if (cloud::install_downloaded_update(path)) {
            app_auto_update::record_prompted(ver);
            close(); // frees the program's files for the installer
            return;
        }
        ZhMessageBox::warning(this, QStringLiteral("无法启动安装包"), QStringLiteral("请手动运行：\n%1").arg(path));
    } catch (const std::exception& error) {
        print_diagnostic_line(QStringLiteral("自动更新提示失败: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace brindle
