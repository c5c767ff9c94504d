#include "Calendar/app/startup_sequence.h"

#include "Calendar/app/app_appearance.h"
#include "Calendar/app/brindle_cloud_port.h"
#include "Calendar/app/bt_engine_port.h"
#include "Calendar/app/brindle_calendar_app.h"
#include "Calendar/app/defer_queue.h"
#include "Calendar/app/chinese_system_dates.h"
#include "Calendar/app/font_warmup.h"
#include "Calendar/app/instance_activation.h"
#include "Calendar/app/data_folder_notice.h"
#include "Calendar/app/data_save_notice.h"
#include "Calendar/app/set_aside_notice.h"
#include "Calendar/app/blocked_settings_notice.h"
#include "Calendar/app/solar_terms_warmup.h"
#include "Calendar/core/atomic_file.h"
#include "Calendar/core/console_diagnostic.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/exception_hooks.h"
#include "Calendar/core/exit_deadline.h"
#include "Calendar/core/hang_watchdog.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/core/notepad_disk_store.h"
#include "Calendar/core/queued_writes_at_exit.h"
#include "Calendar/core/set_aside_listener.h"
#include "Calendar/core/settings_file_write.h"
#include "Calendar/core/widgets/safe_app.h"
#include "Calendar/core/widgets/screen_fit.h"
#include "Calendar/core/startup_log.h"
#include "Calendar/winshell/app_icon.h"
#include "net_ssl/transfer_cut.h"
#include "platform/activation_server.h"
#include "platform/process_age.h"
#include "platform/single_instance.h"
#include "platform/termination_signals.h"

#include <QDir>
#include <QEvent>
#include <QIcon>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace brindle {

namespace {

// The longest the end waits for settings still on their way to the disk,
// within the close's own deadline.
constexpr int kQueuedWritesExitWaitMs = 1500;

// Tests and side-by-side runs point the data folder elsewhere.
void apply_data_dir_override()
{
    const QString dir = qEnvironmentVariable("BRINDLECAL_DATA_DIR").trimmed();
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    set_data_dir_override(dir);
}

// A crash mid-save leaves "<name>.tmp.*" files behind; those last changed
// before this process began belong to no writer any more (those of its own
// saves are never older than that).
void remove_stale_store_temp_files()
{
    try {
        const qint64 age_ms = qint64(process_age_seconds().value_or(0.0) * 1000.0);
        const int removed = remove_stale_temp_files(data_dir(), QDateTime::currentDateTime().addMSecs(-age_ms));
        if (removed > 0)
            _log_note(QStringLiteral("removed %1 temporary files left by an interrupted save").arg(removed));
    } catch (const std::exception& e) {
        print_diagnostic_line(QStringLiteral("清理临时文件失败: ") + QString::fromUtf8(e.what()));
    }
}

void set_app_identity(SafeApp& app)
{
    try {
        QGuiApplication::setDesktopFileName(QStringLiteral("BrindleCalendar.App"));
    } catch (const std::exception& e) {
        print_diagnostic_line(QStringLiteral("设置AppUserModelID失败: ") + QString::fromUtf8(e.what()));
    }
    try {
        const QIcon icon = _load_app_icon();
        if (_icon_usable(icon)) {
            app.setWindowIcon(icon);
            return;
        }
        print_diagnostic_line(QStringLiteral("警告：未能加载可用应用图标（任务栏图标可能为空白）"));
    } catch (const std::exception& e) {
        print_diagnostic_line(QStringLiteral("设置应用图标失败: ") + QString::fromUtf8(e.what()));
    }
}

// From the moment the window's close begins, by whatever way (its close
// button, a SIGTERM, a session end), the process ends within half a second,
// or once the last save on its way to the disk has landed; the margin is for
// the signal's way in and the end itself. Only the
// program's own window does this: a window closed in a test leaves the
// process and its requests alone.
constexpr int EXIT_END_MS = 420;

class ExitDeadlineOnClose : public QObject {
    Q_DISABLE_COPY_MOVE(ExitDeadlineOnClose)
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close) {
            arm_exit_deadline(EXIT_END_MS);
            // Web requests waiting on servers end now rather than at their
            // next look at the stop, up to a second into the two.
            cut_all_transfers();
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int run_brindle_calendar(int argc, char** argv)
{
    _take_startup_t0();
    // Before anything else: a SIGTERM during start-up then waits for the
    // window and closes it in order.
    TerminationSignals::catch_signals();
    _prefer_ffmpeg_media_backend();
    apply_data_dir_override();
    _startup_mark(QStringLiteral("进入 main"));

    _install_crash_guard();
    _install_fault_handler();

    prefer_chinese_system_dates();
    SafeApp app(argc, argv);
    install_screen_fit(&app);
    restore_c_library_locale();
    // The shared font tables fill on another core while the window is built.
    const FontWarmup font_warmup;
    // The solar terms of the first month shown are worked out beside it too.
    const SolarTermsWarmup solar_terms_warmup(QDate::currentDate());
    app.setQuitOnLastWindowClosed(false);
    install_set_aside_notice(nullptr);
    install_blocked_settings_notice(nullptr);

    const QString key = _single_instance_key();
    if (_single_instance_already_running(key)) {
        _activate_existing_instance(key);
        _flush_startup_marks();
        std::fflush(nullptr);
        ::_exit(0);
    }
    ActivationServer* server = ActivationServer::_setup_activation_server(&app, key);
    _setup_app_appearance(&app);
    _startup_mark(QStringLiteral("QApplication + 外观补丁就绪"));

    set_app_identity(app);

    const bool cloud_loaded = load_cloud_module_at_startup();
    AppFeatures features = make_app_features();
    if (cloud_loaded)
        features.cloud = make_brindle_cloud_port();
    if (auto engine = make_bt_engine_port())
        features.backtest = std::move(engine);
    _register_download_token_hooks(*features.cloud, *features.backtest);
    BrindleCalendarApp window(std::move(features));
    _startup_mark(QStringLiteral("主窗口构造完成"));
    app.installEventFilter(&window);
    install_data_save_failure_notice(&window);
    ExitDeadlineOnClose exit_deadline;
    window.installEventFilter(&exit_deadline);

    // A session end or `kill` closes the window in order instead of killing it.
    if (TerminationSignals* term = TerminationSignals::install(&app))
        QObject::connect(term, &TerminationSignals::terminationRequested, &window, [&window] { window.close(); });

    window.show();
    _startup_mark(QStringLiteral("主窗口 show 返回（首绘已入队）"));
    QTimer::singleShot(0, &app, [&window] {
        _startup_mark(QStringLiteral("首帧（事件循环启动）"));
        window.after_first_frame();
        // Files of this process's own saves are newer than its start, so the
        // sweep can wait until the window is up.
        window.defer_queue()._defer(
            0, [] { remove_stale_store_temp_files(); }, QStringLiteral("stale_temp_sweep"));
        window.defer_queue()._defer(
            0,
            [&window] {
                tell_if_data_folder_unwritable(&window);
                check_settings_files_writable({config_file(), window_config_file()});
            },
            QStringLiteral("data_dir_probe"));
        // Files found unreadable while the window was built, in one box once it shows.
        window.defer_queue()._defer(
            0,
            [&window] {
                // The notebook is read only when opened; a plainly damaged one is found here.
                if (notepad_disk_plainly_unreadable())
                    notify_found_unreadable(notepad_file());
                tell_found_unreadable_from_now(&window);
            },
            QStringLiteral("unreadable_files"));
    });
    QTimer::singleShot(1200, &app, [] { _startup_mark(QStringLiteral("启动后 1.2s（排程任务跑完）")); });
    // Hand freed start-up memory back to the system once the window is up.
    QTimer::singleShot(3000, &window, [&window] { window.startup_ws_trim(); });

    _install_hang_watchdog(&window);
    if (!qEnvironmentVariableIsEmpty("BRINDLECAL_AUTO_SEARCH"))
        window.defer_queue()._defer(
            0, [&window] { window.features().tools->open_file_search_page(); }, QStringLiteral("auto_search"));

    if (server) {
        QPointer<QWidget> holder(&window);
        QObject::connect(server, &ActivationServer::activationRequested, &window,
                         [holder] { _on_activation_request(holder); });
    }
    const int code = app.exec();
    _set_exit_stage("queued_writes");
    // No start-up log writer is left running while the program winds down.
    _flush_startup_marks();
    const bool written = wait_for_queued_writes_at_exit(kQueuedWritesExitWaitMs);
    _set_exit_stage("teardown");
    // A worker that outlived the exit's bounded waits (a name lookup that
    // cannot be interrupted, a write on a disk that does not answer) must not
    // meet objects and libraries being torn down: the process ends here, once
    // the saves being written are done.
    if (!written || _running_live_threads() > 0) {
        if (_running_live_threads() > 0)
            _log_note(QStringLiteral("exit: %1 worker(s) still running, ending without teardown")
                          .arg(_running_live_threads()));
        end_process_after_saves(code);
    }
    return code;
}

} // namespace brindle
