// The window's side of the cloud account: the cloud entry, the title-bar
// login button, and the backup and restore of one data set (checks and
// questions on the GUI thread, the transfer on a registered thread of its
// own, the completion back on the GUI thread).
#include "Calendar/app/brindle_calendar_app.h"

#include "Calendar/app/cloud_transfer_busy_box.h"
#include "Calendar/app/login_button_look.h"
#include "Calendar/core/config.h"
#include "Calendar/core/console_diagnostic.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/core/skin_inks.h"
#include "Calendar/core/widgets/tool_page_slot.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "Calendar/core/widgets/zh_dialogs.h"
#include "brindle_cloud/account_ops.h"
#include "brindle_cloud/cloud_config.h"
#include "brindle_cloud/cloud_module.h"
#include "brindle_cloud/cloud_status.h"
#include "brindle_cloud/cloud_token.h"
#include "brindle_cloud/cloud_transfer.h"
#include "brindle_cloud/crypto_box.h"
#include "brindle_cloud/ui/check_update_dialog.h"
#include "brindle_cloud/ui/membership_entries.h"
#include "brindle_cloud/ui/message_board_dialog.h"
#include "brindle_cloud/ui/tutorial_dialog.h"
#include "cloud_guard/cloud_rate_limiter.h"
#include "cloud_guard/rate_limit_message.h"
#include "net_ssl/request_stop_scope.h"
#include "uiset/title_bar_icons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>
#include <exception>

namespace brindle {
namespace app_cloud {

const QString kModuleMissing = QStringLiteral("云端模块未加载（brindle_cloud 缺失或导入失败）。");

QString error_text(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

} // namespace app_cloud

QString BrindleCalendarApp::_cloud_module_name(const QString& module)
{
    static const std::map<QString, QString> names = {
        {QStringLiteral("notepad"), QStringLiteral("记事本")}, {QStringLiteral("settings"), QStringLiteral("设置")},
        {QStringLiteral("festivals"), QStringLiteral("节日")}, {QStringLiteral("reminders"), QStringLiteral("提醒")},
        {QStringLiteral("tasks"), QStringLiteral("任务")},
    };
    if (module.isEmpty())
        return QStringLiteral("当前");
    const auto it = names.find(module);
    return it == names.end() ? module : it->second;
}

// ---------------------------------------------------------------- cloud entry

void BrindleCalendarApp::_open_cloud(const QString& kind)
{
    if (!features_.cloud->present()) {
        ZhMessageBox::information(this, QStringLiteral("提示"), app_cloud::kModuleMissing);
        return;
    }
    if (kind == u"member")
        cloud::open_membership(this);
    else if (kind == u"devices")
        cloud::open_devices(this);
    else if (kind == u"cloud_storage")
        cloud::open_cloud_storage(this);
    else if (kind == u"msg")
        cloud::open_messages(this);
    else if (kind == u"tutorial")
        cloud::open_tutorials(this);
    else if (kind == u"update") {
        _start_auto_update();
        cloud::open_check_update(this, QString::fromLatin1(cloud::APP_VERSION));
    }
    _update_login_button();
}

// ---------------------------------------------------------------- login button

void BrindleCalendarApp::_update_login_button()
{
    if (!ui_.login_btn)
        return;
    bool logged = false;
    QString name;
    if (features_.cloud->present()) {
        try {
            logged = cloud::is_logged_in();
        } catch (...) {
            _log_exc(QStringLiteral("BrindleCalendarApp._update_login_button.is_logged_in"));
            logged = false;
        }
        try {
            const cloud::LoginInfo info = cloud::get_login_info();
            name = info.username.isEmpty() ? info.account : info.username;
        } catch (...) {
            _log_exc(QStringLiteral("BrindleCalendarApp._update_login_button.get_login_info"));
            name.clear();
        }
    }
    cloud_logged_in_ = logged;
    const LoginButtonLook look = login_button_look(logged, name, title_text_of(*config_),
                                                   config_->get("title_alpha", 255), area_ground_of(*config_, "title"));
    const int side = _icon_btn_d();
    ui_.login_btn->setFixedSize(side, side);
    ui_.login_btn->setIconSize(QSize(side, side));
    ui_.login_btn->setIcon(create_status_dot_icon(look.fill, look.border, side));
    set_widget_style_sheet(ui_.login_btn, look.sheet);
    ui_.login_btn->setToolTip(look.tooltip);
}

void BrindleCalendarApp::_auto_restore_login()
{
    if (features_.cloud->present()) {
        try {
            if (cloud::is_logged_in())
                cloud::crypto_box(); // loads the account key of the remembered login
        } catch (const std::exception&) {
            _log_exc(QStringLiteral("BrindleCalendarApp._auto_restore_login"));
        }
    }
    _update_login_button();
}

void BrindleCalendarApp::_on_login_btn_clicked()
{
    if (!features_.cloud->present()) {
        ZhMessageBox::information(this, QStringLiteral("提示"), app_cloud::kModuleMissing);
        return;
    }
    bool logged = false;
    try {
        logged = cloud::is_logged_in();
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("BrindleCalendarApp._on_login_btn_clicked.is_logged_in"));
    }
    if (!logged) {
        _open_cloud(QStringLiteral("member"));
        _update_login_button();
        return;
    }
    QString label;
    try {
        label = cloud::current_account_label();
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("BrindleCalendarApp._on_login_btn_clicked.current_account_label"));
    }
    const QString question = QStringLiteral("确定要登出云端账号%1吗？\n登出后需重新登录才能取回云端数据。")
                                 .arg(label.isEmpty() ? QString() : QStringLiteral("（%1）").arg(label));
    if (ZhMessageBox::question(this, QStringLiteral("登出确认"), question, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No)
        != QMessageBox::Yes)
        return;
    try {
        cloud::logout();
    } catch (const std::exception& error) {
        ZhMessageBox::critical(this, QStringLiteral("登出失败"), app_cloud::error_text(error));
        return;
    }
    _update_login_button();
}

// ---------------------------------------------------------------- data-set sync

bool BrindleCalendarApp::_confirm_cloud_overwrite(const QString& mode, const QString& module, QWidget* parent)
{
    QWidget* where = parent ? parent : this;
    const QString name = _cloud_module_name(module);
    const bool upload = mode == u"upload";
    const QString title = upload ? QStringLiteral("上传确认") : QStringLiteral("下载确认");
    const QString text = upload
        ? QStringLiteral(
              "即将把本地「%1」数据加密后上传到云端，\n云端已有的同名数据将被完全覆盖且无法恢复。\n\n确定继续上传吗？")
              .arg(name)
        : QStringLiteral("即将从云端取回「%1」数据，\n本地现有的「%1」数据将被完全覆盖且无法恢复。\n\n确定继续下载吗？")
              .arg(name);
    return ZhMessageBox::question(where, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

void BrindleCalendarApp::_cloud_sync(const QString& mode, const QString& module, const QStringList& file_paths,
                                     std::function<void()> reload_fn, std::function<void()> refresh_ui, QWidget* parent,
                                     bool rate_limit)
{
    QWidget* where = parent ? parent : this;
    // A click leaves the focus on the button that asked for the transfer.
    const QPointer<QAbstractButton> started_by(qobject_cast<QAbstractButton*>(QApplication::focusWidget()));

    // Two transfers of one data set would race on its files.
    for (const auto& [key, job] : cloud_sync_jobs_) {
        if (job.module == module) {
            ZhMessageBox::information(where, QStringLiteral("提示"),
                                      QStringLiteral("「%1」正在同步，请稍候再试。").arg(_cloud_module_name(module)));
            return;
        }
    }

    CloudRateLimiter* limiter = nullptr;
    if (rate_limit) {
        if (!cloud_guard_) {
            try {
                cloud_guard_ = std::make_unique<CloudRateLimiter>(cloud_guard_file(), nullptr,
                                                                  qEnvironmentVariable("CLOUD_GUARD_DISABLE") != "1");
            } catch (...) {
                _log_exc(QStringLiteral("BrindleCalendarApp._cloud_sync.cloud_guard"));
                cloud_guard_.reset();
            }
        }
        limiter = cloud_guard_.get();
        RateCheckResult verdict;
        if (limiter) {
            try {
                verdict = limiter->check();
            } catch (...) {
                _log_exc(QStringLiteral("BrindleCalendarApp._cloud_sync.check"));
                verdict = RateCheckResult{};
            }
        }
        if (!verdict.allowed) {
            ZhMessageBox::information(where, QStringLiteral("操作过于频繁"),
                                      cloud_guard::build_message(verdict.level, verdict.wait_seconds, verdict.stat));
            return;
        }
    }

    if (!features_.cloud->present()) {
        ZhMessageBox::information(where, QStringLiteral("提示"),
                                  QStringLiteral("云端模块未加载（brindle_cloud 缺失）。"));
        return;
    }
    if (!cloud::cloud_available()) {
        ZhMessageBox::warning(where, QStringLiteral("依赖缺失"), cloud::cloud_status_text());
        return;
    }

    std::optional<QString> token_problem;
    try {
        token_problem = cloud::token_problem();
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("BrindleCalendarApp._cloud_sync.token_problem"));
    }
    if (token_problem) {
        const QString again = mode == u"upload" ? QStringLiteral("上传") : QStringLiteral("下载");
        const int answer = ZhMessageBox::question(
            where, QStringLiteral("需要重新登录"),
            QStringLiteral("%1\n\n现在打开会员中心登录吗？\n（登录成功后请再点一次「%2」）").arg(*token_problem, again),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (answer == QMessageBox::Yes) {
            try {
                _open_cloud(QStringLiteral("member"));
            } catch (const std::exception&) {
                _log_exc(QStringLiteral("BrindleCalendarApp._cloud_sync._open_cloud"));
            }
        }
        return;
    }

    std::optional<QString> login_warning;
    try {
        login_warning = cloud::login_warning_text();
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("BrindleCalendarApp._cloud_sync.login_warning_text"));
    }
    if (login_warning
        && ZhMessageBox::question(where, QStringLiteral("未登录云端账号"), *login_warning,
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes)
        return;

    QString acc = QStringLiteral("default");
    try {
        acc = cloud::current_account_label();
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("BrindleCalendarApp._cloud_sync.current_account_label"));
    }

    if (!_confirm_cloud_overwrite(mode, module, where))
        return;
    // Counted once the user has confirmed: a transfer that then fails still
    // used the service.
    if (limiter) {
        try {
            limiter->commit();
        } catch (const std::exception&) {
            _log_exc(QStringLiteral("BrindleCalendarApp._cloud_sync.commit"));
        }
    }

    const QString key = QStringLiteral("cs%1").arg(++cloud_sync_seq_);
    CloudSyncJob& job = cloud_sync_jobs_[key] =
        CloudSyncJob{mode, module, acc, std::move(reload_fn), std::move(refresh_ui), QPointer<QWidget>(parent)};
    const std::shared_ptr<std::atomic<bool>> cancel = job.cancel;
    // Beside the window that asked: a manager window may be modal.
    QWidget* asker = started_by ? started_by->window() : where;
    auto* busy = new CloudTransferBusyBox(asker, mode == u"upload", _cloud_module_name(module));
    connect(busy, &CloudTransferBusyBox::cancelRequested, this, [cancel] { cancel->store(true); });
    busy->show();
    job.busy_box = busy;
    if (started_by && started_by != busy->cancel_button()) {
        started_by->setEnabled(false);
        job.started_by = started_by.data();
    }

    if (!cloud_sync_busy_) {
        cloud_sync_busy_ = true;
        QApplication::setOverrideCursor(Qt::BusyCursor);
    }
    try {
        if (ui_.tools_bar && ui_.tools_bar->isVisible() && tools_cur_page_ == kFileSearchSlot) {
            job.search_status = QStringLiteral("正在%1云端数据…")
                                    .arg(mode == u"upload" ? QStringLiteral("上传") : QStringLiteral("下载"));
            features_.file_search->show_search_status(job.search_status);
        }
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("BrindleCalendarApp._cloud_sync.show_search_status"));
    }

    // The thread reports through a queued call on the application object,
    // which reaches the window only while it still exists.
    const QPointer<BrindleCalendarApp> window(this);
    GuardedThread* thread = GuardedThread::create([window, key, mode, module, file_paths, cancel] {
        bool ok = false;
        QString info;
        // The exit gate's interruption stops the transfer like "取消".
        const RequestStopScope stop_scope(
            [cancel] { return cancel->load() || QThread::currentThread()->isInterruptionRequested(); });
        try {
            if (mode == u"upload") {
                info = QStringLiteral("upload:%1").arg(cloud::cloud_upload(module, file_paths));
            } else {
                cloud::cloud_download(module, file_paths);
                info = QStringLiteral("download");
            }
            ok = true;
        } catch (const std::exception& error) {
            info = app_cloud::error_text(error);
        } catch (...) {
            info.clear();
        }
        if (!ok && info.isEmpty())
            info = QStringLiteral("未知错误");
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app,
                [window, key, ok, info] {
                    if (window)
                        emit window->cloudSyncFinished(key, ok, info);
                },
                Qt::QueuedConnection);
        }
    });
    thread->setObjectName(QStringLiteral("cloud-sync-%1").arg(mode));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    start_thread(thread);
}

void BrindleCalendarApp::_on_cloud_sync_finished(const QString& key, bool ok, const QString& info)
{
    const auto it = cloud_sync_jobs_.find(key);
    if (it == cloud_sync_jobs_.end())
        return;
    const CloudSyncJob job = std::move(it->second);
    cloud_sync_jobs_.erase(it);
    if (cloud_sync_jobs_.empty()) {
        cloud_sync_busy_ = false;
        QApplication::restoreOverrideCursor();
    }
    if (job.busy_box) {
        job.busy_box->hide(); // not left behind the outcome's message box
        job.busy_box->deleteLater();
    }
    if (job.started_by)
        job.started_by->setEnabled(true);
    if (!job.search_status.isEmpty())
        features_.file_search->end_search_status(job.search_status);
    QWidget* where = job.parent ? job.parent.data() : this;
    if (!ok && job.cancel->load()) {
        // A backup stopped while the server held it may have been stored.
        ZhMessageBox::information(where, QStringLiteral("提示"),
                                  job.mode == u"download" ? QStringLiteral("已取消下载，本地数据未改动。")
                                                          : QStringLiteral("已取消等待，上传可能已生效。"));
        return;
    }
    if (!ok) {
        ZhMessageBox::critical(where, QStringLiteral("云端同步失败"), info);
        return;
    }
    if (job.mode == u"download") {
        if (job.reload_fn) {
            try {
                job.reload_fn();
            } catch (const std::exception& error) {
                print_diagnostic_line(QStringLiteral("下载后重新载入失败: ") + app_cloud::error_text(error));
            } catch (...) {
                print_diagnostic_line(QStringLiteral("下载后重新载入失败: "));
            }
        }
        if (job.refresh_ui) {
            try {
                job.refresh_ui();
            } catch (const std::exception& error) {
                print_diagnostic_line(QStringLiteral("下载后刷新界面失败: ") + app_cloud::error_text(error));
            } catch (...) {
                print_diagnostic_line(QStringLiteral("下载后刷新界面失败: "));
            }
        }
        try {
            features_.file_search->_load_search_settings();
        } catch (const std::exception&) {
            _log_exc(QStringLiteral("BrindleCalendarApp._on_cloud_sync_finished._load_search_settings"));
        }
        try {
            refresh_tasks_and_reminders();
            refresh_calendar();
        } catch (const std::exception&) {
            _log_exc(QStringLiteral("BrindleCalendarApp._on_cloud_sync_finished.refresh_tasks_and_reminders"));
        }
        ZhMessageBox::information(
            where, QStringLiteral("下载成功"),
            QStringLiteral("账号：%1\n已从云端取回密文并解密，「覆盖式」写回本地数据。").arg(job.acc));
        return;
    }
    bool parsed = false;
    const qsizetype colon = info.indexOf(u':');
    long long bytes = colon >= 0 ? info.mid(colon + 1).toLongLong(&parsed) : 0;
    if (!parsed)
        bytes = 0;
    ZhMessageBox::information(
        where, QStringLiteral("上传成功"),
        QStringLiteral("账号：%1\n已将 %2 字节数据加密后「覆盖式」上传到云端。").arg(job.acc).arg(bytes));
}

void BrindleCalendarApp::_cancel_cloud_syncs()
{
    for (auto& [key, job] : cloud_sync_jobs_)
        job.cancel->store(true);
}

void BrindleCalendarApp::set_cloud_guard(std::unique_ptr<CloudRateLimiter> guard)
{
    cloud_guard_ = std::move(guard);
}

} // namespace brindle
