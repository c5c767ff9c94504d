#include "Calendar/app/brindle_calendar_app.h"
#include "Calendar/app/app_event_filter.h"

#include "Calendar/app/app_festival_host.h"
#include "Calendar/app/app_hotkey_host.h"
#include "Calendar/app/app_reminder_services.h"
#include "Calendar/app/app_style_host.h"
#include "Calendar/app/app_task_windows.h"
#include "Calendar/app/app_timetable.h"
#include "Calendar/app/data_set_sync.h"
#include "Calendar/app/defer_queue.h"
#include "Calendar/app/month_grid_renderer.h"
#include "Calendar/app/window_lock_ops.h"
#include "Calendar/core/config.h"
#include "Calendar/core/console_diagnostic.h"
#include "Calendar/core/custom_festival_manager.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/holiday_manager.h"
#include "Calendar/core/json_values.h"
#include "Calendar/core/reminder_manager.h"
#include "Calendar/core/safe_slot.h"
#include "Calendar/core/task_manager.h"
#include "Calendar/core/window_config.h"
#include "Calendar/core/widgets/stack_pages_aside.h"
#include "Calendar/festivals/festival_dialogs.h"
#include "Calendar/festivals/holiday_manual_update.h"
#include "Calendar/reminders/countdown.h"
#include "Calendar/winshell/app_icon_switcher.h"
#include "Calendar/winshell/minimize_blocker.h"
#include "Calendar/winshell/window_ops.h"
#include "cloud_guard/cloud_rate_limiter.h"
#include "holiday_sources/holiday_cadence.h"
#include "holiday_sources/online_holiday_sources.h"
#include "notepad/ui/notepad_cloud_port.h"
#include "notepad/ui/notepad_feature.h"
#include "platform/linux_working_set.h"
#include "uiset/settings_menu.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QTimer>

namespace brindle {

// The month grid and the lock as the window's own methods, for the
// constructor's calls through the grid port.
class BrindleCalendarApp::WindowGridPort final : public CalendarGridPort {
public:
    explicit WindowGridPort(BrindleCalendarApp& w) : w_(w) { }
    void refresh_calendar() override { w_.refresh_calendar(); }
    void update_window_background() override { w_.update_window_background(); }
    void update_lock_button() override { w_.update_lock_button(); }
    void ensure_desktop_lock_timer() override { }
    void apply_locked_state_on_startup() override { w_._apply_locked_state_on_startup(); }

private:
    BrindleCalendarApp& w_;
};

// The start-up holiday refresh: due by the cadence in holiday_settings.json.
class BrindleCalendarApp::WindowHolidayPort final : public HolidayPort {
public:
    explicit WindowHolidayPort(BrindleCalendarApp& w) : w_(w) { }
    bool should_auto_update() override { return holiday_sources::should_auto_update(holiday_sources::load_settings()); }
    void start_online_refresh() override { w_._start_holiday_online_refresh(); }

private:
    BrindleCalendarApp& w_;
};

// The tools view as the window's own methods.
class BrindleCalendarApp::WindowToolsPort final : public ToolsPort {
public:
    explicit WindowToolsPort(BrindleCalendarApp& w) : w_(w) { }
    void mem_release_maybe_autostart() override { w_._mem_release_maybe_autostart(); }
    void open_file_search_page() override { w_._open_file_search_tool(); }

private:
    BrindleCalendarApp& w_;
};

BrindleCalendarApp::BrindleCalendarApp(AppFeatures features) : QMainWindow(nullptr), features_(std::move(features))
{
    if (!features_.grid)
        features_.grid = std::make_unique<WindowGridPort>(*this);
    if (!features_.holidays)
        features_.holidays = std::make_unique<WindowHolidayPort>(*this);
    if (!features_.tools)
        features_.tools = std::make_unique<WindowToolsPort>(*this);
    if (!features_.timetable)
        features_.timetable = std::make_unique<AppTimetable>(static_cast<TimetableWindowHost&>(*this));
    working_set_ = std::make_unique<LinuxWorkingSet>();
    const bool own_styles = !features_.styles;
    const bool own_hotkeys = !features_.hotkeys;
    const bool own_reminders = !features_.reminders;
    own_market_ = !features_.market;
    own_file_management_ = !features_.file_management;
    own_file_search_ = !features_.file_search;
    features_.complete();
    lock_ops_ = make_window_lock_ops(this, _win32_user32());
    defer_queue_ = new DeferQueue(this, [this] { return closing_; });
    app_events_ = new AppEventFilter(this);

    in_startup_ = true;
    config_ = std::make_unique<Config>();
    try {
        if (features_.backtest->present())
            features_.backtest->set_default_cache_dir(QDir(data_dir()).filePath(QStringLiteral("tickvault_cache")));
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("BrindleCalendarApp.set_default_cache_dir"));
    }
    window_config_ = std::make_unique<WindowConfig>();
    task_manager_ = std::make_unique<TaskManager>();
    // A first start writes the empty list out once the window is up.
    reminder_manager_ = std::make_unique<ReminderManager>([this](std::function<void()> write) {
        _write_after_first_frame(QStringLiteral("reminders_write_back"), std::move(write));
    });
    festival_manager_ = std::make_unique<CustomFestivalManager>();
    holiday_sources_ = std::make_shared<OnlineHolidaySources>();
    holiday_manager_ = std::make_shared<HolidayManager>([this] { features_.grid->refresh_calendar(); },
                                                        holiday_sources_, holiday_http_get());
    _attach_features(own_styles, own_hotkeys, own_reminders);

    try {
        need_holiday_ = features_.holidays->should_auto_update();
    } catch (...) {
        _log_exc(QStringLiteral("BrindleCalendarApp.should_auto_update"));
        need_holiday_ = true;
    }
    if (need_holiday_) {
        QTimer::singleShot(1500, this,
                           safe_slot(QStringLiteral("BrindleCalendarApp._start_holiday_online_refresh"),
                                     [this] { features_.holidays->start_online_refresh(); }));
    }

    try {
        cloud_guard_ = std::make_unique<CloudRateLimiter>(cloud_guard_file(), nullptr,
                                                          qEnvironmentVariable("CLOUD_GUARD_DISABLE") != "1");
    } catch (...) {
        _log_exc(QStringLiteral("BrindleCalendarApp.cloud_guard"));
        cloud_guard_.reset();
    }

    const QDate today = QDate::currentDate();
    current_year_ = today.year();
    current_month_ = today.month();
    ui_.calendar_cells.clear();

    schedule_mode_ = false;
    schedule_running_ = false;
    try {
        if (features_.timetable->present())
            schedule_running_ = features_.timetable->load_running();
    } catch (...) {
        _log_exc(QStringLiteral("BrindleCalendarApp.load_running"));
        schedule_running_ = false;
    }

    // No system frame: the window draws its own and handles move and resize.
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground, true);
    edge_width_ = 12;
    setMouseTracking(true);
    drag_pos_.reset();
    resize_edge_.clear();
    drag_start_pos_.reset();
    drag_start_geom_.reset();
    setAttribute(Qt::WA_TransparentForMouseEvents, false);

    pinned_rect_.reset();
    user_minimized_ = false;
    tools_mode_ = false;

    // The media thread and players come after the first frame (after_first_frame).

    schedule_engine_ = false;
    if (features_.timetable->present()) {
        try {
            schedule_engine_ = features_.timetable->create_engine();
        } catch (...) {
            _log_exc(QStringLiteral("BrindleCalendarApp.create_engine"));
            schedule_engine_ = false;
        }
    }
    if (schedule_running_ && schedule_engine_)
        _defer(
            2000, [this] { features_.timetable->autostart(); }, QStringLiteral("schedule_autostart"));

    set_window_icon();
    setup_ui();
    features_.tools->mem_release_maybe_autostart();
    features_.hotkeys->setup_shortcuts();

    const bool show_reminders = json_truthy(config_->get("show_reminders_in_right", true));
    if (ui_.reminder_container) {
        ui_.reminder_container->setVisible(show_reminders);
        if (!show_reminders)
            ui_.reminder_container->hide();
    }

    load_window_geometry();

    features_.grid->refresh_calendar();
    features_.reminders->start_reminder_checker();
    features_.reminders->update_clock();
    // The start-up check comes after the first frame (after_first_frame): its
    // pop-up is modal and would hold the window back until dismissed.

    const QDate now = QDate::currentDate();
    if (ui_.month_combo)
        ui_.month_combo->setCurrentIndex(now.month() - 1);

    if (ui_.countdown_timer)
        connect(ui_.countdown_timer, &QTimer::timeout, this,
                [slot = safe_slot(QStringLiteral("BrindleCalendarApp.update_countdown"), [this] {
                     if (countdown_)
                         countdown_->update_countdown();
                 })]() mutable { slot(); });
    ui_.edge_highlight = nullptr;

    features_.styles->apply_styles();
    features_.grid->update_window_background();
    features_.grid->update_lock_button();
    features_.grid->ensure_desktop_lock_timer();
    // Last: sizing the panes polishes every widget, so it waits until the
    // style sheets above are final.
    load_splitter_state();

    if (json_truthy(config_->get("window_locked", false)))
        QTimer::singleShot(500, this, [this] { features_.grid->apply_locked_state_on_startup(); });

    in_startup_ = false;
}

BrindleCalendarApp::~BrindleCalendarApp()
{
    // A window destroyed without being closed still must not leave its media
    // thread running behind it.
    const bool closed = closing_;
    closing_ = true;
    if (!closed) { // a close has already stopped and waited for the refresh
        if (holiday_sources_)
            holiday_sources_->request_stop();
        _wait_holiday_refresh();
    }
    _stop_media_thread();
}

void BrindleCalendarApp::set_working_set_layer(std::unique_ptr<WorkingSetLayer> layer)
{
    working_set_ = std::move(layer);
}

void BrindleCalendarApp::_defer(double ms, std::function<void()> fn, const QString& key)
{
    defer_queue_->_defer(ms, std::move(fn), key);
}

void BrindleCalendarApp::set_window_icon()
{
    brindle::set_window_icon(this);
}

bool BrindleCalendarApp::set_app_icon(const QString& path)
{
    return brindle::set_app_icon(path, *config_, this);
}

void BrindleCalendarApp::_attach_features(bool own_styles, bool own_hotkeys, bool own_reminders)
{
    task_windows_ = std::make_unique<AppTaskWindows>(static_cast<TaskWindowsHost&>(*this), *defer_queue_);
    festival_host_ = std::make_unique<AppFestivalHost>(*this, *features_.grid, *defer_queue_, task_windows_->sync(),
                                                       *festival_manager_, [this] { return holiday_manager_; });
    connect(&festival_host_->dialogs().manual_update(), &HolidayManualUpdate::refresh_ended, this,
            [this](int refresh_run, const QString& line) { _show_holiday_line(refresh_run, line); });
    notepad_ = std::make_unique<NotepadFeature>(
        NotepadHost{this, config_.get(),
                    [this](double ms, std::function<void()> fn, const QString& key) { _defer(ms, std::move(fn), key); },
                    [this](std::function<void()> write) {
                        _write_after_first_frame(QStringLiteral("notepad_settings_write"), std::move(write));
                    }},
        features_.cloud->present() ? make_brindle_notepad_cloud(
            [this](const QString& mode, const QString& module, const QStringList& files,
                   std::function<void()> reload_fn, std::function<void()> refresh_ui, QWidget* parent) {
                _cloud_sync(mode, module, files, std::move(reload_fn), std::move(refresh_ui), parent);
            })
                                   : make_absent_notepad_cloud());
    task_windows_->sync().set_backend([this](const QString& mode, const QString& module, const QStringList& files,
                                             std::function<void()> reload_fn, std::function<void()> refresh_ui) {
        _cloud_sync(mode, module, files, std::move(reload_fn), std::move(refresh_ui));
    });
    if (own_reminders) {
        auto reminders = std::make_unique<AppReminderServices>(static_cast<ReminderServicesHost&>(*this));
        reminder_services_ = reminders.get();
        features_.reminders = std::move(reminders);
    }
    if (own_styles && reminder_services_) {
        auto styles =
            std::make_unique<AppStyleHost>(static_cast<StyleWindowHost&>(*this), features_, *reminder_services_);
        style_host_ = styles.get();
        features_.styles = std::move(styles);
    }
    if (own_hotkeys) {
        auto hotkeys = std::make_unique<AppHotkeyHost>(static_cast<HotkeyHost&>(*this));
        hotkey_host_ = hotkeys.get();
        features_.hotkeys = std::move(hotkeys);
    }
    // Installed for the life of the process; it passes every message until
    // switched on.
    minimize_blocker_ = std::make_unique<MinimizeBlocker>([this] { return std::uintptr_t(winId()); });
    qApp->installNativeEventFilter(minimize_blocker_.get());
}

bool BrindleCalendarApp::eventFilter(QObject* watched, QEvent* event)
{
    return app_events_ ? app_events_->eventFilter(watched, event) : QMainWindow::eventFilter(watched, event);
}

} // namespace brindle

#include "moc_brindle_calendar_app.cpp"
