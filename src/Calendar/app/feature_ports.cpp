#include "Calendar/app/feature_ports.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/json_values.h"
#include "schedule_mode/schedule_store.h"

namespace brindle {

namespace {

class NullGrid final : public CalendarGridPort {
public:
    void refresh_calendar() override { }
    void update_window_background() override { }
    void update_lock_button() override { }
    void ensure_desktop_lock_timer() override { }
    void apply_locked_state_on_startup() override { }
};

class NullStyles final : public StylePort {
public:
    void apply_styles() override { }
};

class NullHotkeys final : public HotkeyPort {
public:
    void setup_shortcuts() override { }
    void unbind_all_and_detach() override { }
    void uninstall_dblctrl_hook() override { }
    void remove_dblctrl_filter() override { }
};

class NullReminders final : public ReminderPort {
public:
    void start_reminder_checker() override { }
    void update_clock() override { }
    void check_reminders_on_startup() override { }
    void update_countdown() override { }
    void stop_reminder_sound() override { }
    void show_bottom_right_message(const QString&) override { }
};

// The timetable file without a playback engine: start-up learns whether
// playback was left on, so the grid can show the courses.
class FileOnlyTimetable final : public TimetablePort {
public:
    bool present() const override { return true; }
    bool load_running() override { return json_truthy(schedule_mode::load_config().value("running", Json())); }
    bool create_engine() override { return false; }
    void autostart() override { }
    void stop_engine(double) override { }
    void stop_course_main() override { }
    void stop_reminder_timer() override { }
};

class NullFileSearch final : public FileSearchPort {
public:
    void stop_verify_timer() override { }
    void cancel_index_work() override { }
    void cancel_verify(bool) override { }
    void stop_usn_monitors() override { }
    void checkpoint_all(int) override { }
    void stop_watch_registration(int) override { }
};

class NullFileManagement final : public FileManagementPort {
public:
    void cancel_and_wait_worker(int) override { }
};

class NullMarket final : public MarketPort {
public:
    void stop_refresh_timer() override { }
    std::vector<StoppableWorker> workers() override { return {}; }
    std::optional<StoppableWorker> chart_worker() override { return std::nullopt; }
    void close_chart_window() override { }
};

class NullBacktest final : public BacktestPort {
public:
    bool present() const override { return false; }
    void set_default_cache_dir(const QString&) override { }
    std::pair<bool, QString> fetch_tickvault_token(const QString&, const QString&, double) override
    {
        return {false, QStringLiteral("unavailable")};
    }
    void set_tickvault_token(const QString&, double, const QString&) override { }
    QString get_tickvault_token() override { return QString(); }
    void stop_run_and_wait(int) override { }
    void wait_minute_worker(int) override { }
    void close_minute_popup() override { }
};

class NullCloud final : public CloudPort {
public:
    bool present() const override { return false; }
    void register_download_token_hooks(const DownloadTokenHooks&) override { }
};

class NullHolidays final : public HolidayPort {
public:
    bool should_auto_update() override { return false; }
    void start_online_refresh() override { }
};

class NullTools final : public ToolsPort {
public:
    void mem_release_maybe_autostart() override { }
    void open_file_search_page() override { }
};

template <class Port, class Null> void fill(std::unique_ptr<Port>& slot)
{
    if (!slot)
        slot = std::make_unique<Null>();
}

} // namespace

void AppFeatures::complete()
{
    fill<CalendarGridPort, NullGrid>(grid);
    fill<StylePort, NullStyles>(styles);
    fill<HotkeyPort, NullHotkeys>(hotkeys);
    fill<ReminderPort, NullReminders>(reminders);
    fill<TimetablePort, FileOnlyTimetable>(timetable);
    fill<FileSearchPort, NullFileSearch>(file_search);
    fill<FileManagementPort, NullFileManagement>(file_management);
    fill<MarketPort, NullMarket>(market);
    fill<BacktestPort, NullBacktest>(backtest);
    fill<CloudPort, NullCloud>(cloud);
    fill<HolidayPort, NullHolidays>(holidays);
    fill<ToolsPort, NullTools>(tools);
}

AppFeatures AppFeatures::null_features()
{
    AppFeatures f;
    f.complete();
    return f;
}

AppFeatures make_app_features()
{
    // The month grid, the lock, the start-up holiday refresh, the styles,
    // the hotkeys, the reminder services, the market, file-search and
    // file-management pages, the tools view and timetable playback work on
    // the window's own state: it fills these ports itself.
    AppFeatures f = AppFeatures::null_features();
    f.grid.reset();
    f.holidays.reset();
    f.styles.reset();
    f.hotkeys.reset();
    f.reminders.reset();
    f.market.reset();
    f.file_search.reset();
    f.file_management.reset();
    f.tools.reset();
    f.timetable.reset();
    return f;
}

DownloadTokenHooks _download_token_hooks(BacktestPort& backtest)
{
    BacktestPort* engine = &backtest;
    DownloadTokenHooks hooks;
    hooks.fetch = [engine](const QString& account, const QString& password, double timeout_s) {
        return engine->fetch_tickvault_token(account, password, timeout_s).first;
    };
    hooks.clear = [engine] { engine->set_tickvault_token(QString(), 0, QString()); };
    hooks.get = [engine] { return engine->get_tickvault_token(); };
    hooks.set_ = [engine](const QString& token, double exp) { engine->set_tickvault_token(token, exp, QString()); };
    return hooks;
}

void _register_download_token_hooks(CloudPort& cloud, BacktestPort& backtest)
{
    if (!cloud.present() || !backtest.present())
        return;
    try {
        cloud.register_download_token_hooks(_download_token_hooks(backtest));
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("_register_download_token_hooks"));
    }
}

} // namespace brindle
