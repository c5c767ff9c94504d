#include "recording_features.h"

#include <stdexcept>

namespace brindle::test {

void CallLog::record(const QString& call)
{
    calls << call;
    if (call == throw_in)
        throw std::runtime_error(("failing " + call).toStdString());
}

namespace {

using Log = std::shared_ptr<CallLog>;

struct Grid final : CalendarGridPort {
    Log l_;
    explicit Grid(Log log) : l_(std::move(log)) { }
    void refresh_calendar() override { l_->record("grid.refresh_calendar"); }
    void update_window_background() override { l_->record("grid.update_window_background"); }
    void update_lock_button() override { l_->record("grid.update_lock_button"); }
    void ensure_desktop_lock_timer() override { l_->record("grid.ensure_desktop_lock_timer"); }
    void apply_locked_state_on_startup() override { l_->record("grid.apply_locked_state_on_startup"); }
};

struct Styles final : StylePort {
    Log l_;
    explicit Styles(Log log) : l_(std::move(log)) { }
    void apply_styles() override { l_->record("styles.apply_styles"); }
};

struct Hotkeys final : HotkeyPort {
    Log l_;
    explicit Hotkeys(Log log) : l_(std::move(log)) { }
    void setup_shortcuts() override { l_->record("hotkeys.setup_shortcuts"); }
    void unbind_all_and_detach() override { l_->record("hotkeys.unbind_all_and_detach"); }
    void uninstall_dblctrl_hook() override { l_->record("hotkeys.uninstall_dblctrl_hook"); }
    void remove_dblctrl_filter() override { l_->record("hotkeys.remove_dblctrl_filter"); }
};

struct Reminders final : ReminderPort {
    Log l_;
    explicit Reminders(Log log) : l_(std::move(log)) { }
    void start_reminder_checker() override { l_->record("reminders.start_reminder_checker"); }
    void update_clock() override { l_->record("reminders.update_clock"); }
    void check_reminders_on_startup() override { l_->record("reminders.check_reminders_on_startup"); }
    void update_countdown() override { l_->record("reminders.update_countdown"); }
    void stop_reminder_sound() override { l_->record("reminders.stop_reminder_sound"); }
    void show_bottom_right_message(const QString& message) override
    {
        l_->record("reminders.show_bottom_right_message " + message);
    }
};

struct Timetable final : TimetablePort {
    Log l_;
    explicit Timetable(Log log) : l_(std::move(log)) { }
    bool present() const override { return l_->modules_present; }
    bool load_running() override
    {
        l_->record("timetable.load_running");
        return l_->timetable_running;
    }
    bool create_engine() override
    {
        l_->record("timetable.create_engine");
        return true;
    }
    void autostart() override { l_->record("timetable.autostart"); }
    void stop_engine(double timeout_s) override
    {
        l_->record(QString("timetable.stop_engine %1").arg(timeout_s));
        l_->waited("timetable.stop_engine", int(timeout_s * 1000));
    }
    void stop_course_main() override { l_->record("timetable.stop_course_main"); }
    void stop_reminder_timer() override { l_->record("timetable.stop_reminder_timer"); }
};

struct FileSearch final : FileSearchPort {
    Log l_;
    explicit FileSearch(Log log) : l_(std::move(log)) { }
    void stop_verify_timer() override { l_->record("fs.stop_verify_timer"); }
    void cancel_index_work() override { l_->record("fs.cancel_index_work"); }
    void cancel_verify(bool wait) override { l_->record(QString("fs.cancel_verify %1").arg(wait)); }
    void stop_usn_monitors() override { l_->record("fs.stop_usn_monitors"); }
    void checkpoint_all(int ms) override
    {
        l_->record(QString("fs.checkpoint_all %1").arg(ms));
        l_->waited("fs.checkpoint_all", ms);
    }
    void stop_watch_registration(int ms) override
    {
        l_->record(QString("fs.stop_watch_registration %1").arg(ms));
        l_->waited("fs.stop_watch_registration", ms);
    }
};

struct FileManagement final : FileManagementPort {
    Log l_;
    explicit FileManagement(Log log) : l_(std::move(log)) { }
    void cancel_and_wait_worker(int ms) override
    {
        l_->record(QString("fm.cancel_and_wait_worker %1").arg(ms));
        l_->waited("fm.cancel_and_wait_worker", ms);
    }
};

struct Market final : MarketPort {
    Log l_;
    explicit Market(Log log) : l_(std::move(log)) { }
    void stop_refresh_timer() override { l_->record("market.stop_refresh_timer"); }
    std::vector<StoppableWorker> workers() override { return l_->market_workers; }
    std::optional<StoppableWorker> chart_worker() override { return l_->chart_worker; }
    void close_chart_window() override { l_->record("market.close_chart_window"); }
};

struct Backtest final : BacktestPort {
    Log l_;
    explicit Backtest(Log log) : l_(std::move(log)) { }
    bool present() const override { return l_->modules_present; }
    void set_default_cache_dir(const QString& dir) override
    {
        l_->record("backtest.set_default_cache_dir " + dir.section('/', -1));
    }
    std::pair<bool, QString> fetch_tickvault_token(const QString& a, const QString& p, double timeout) override
    {
        l_->record(QString("backtest.fetch %1 %2 %3").arg(a, p).arg(timeout));
        return {false, "http_401"};
    }
    void set_tickvault_token(const QString& token, double exp, const QString& account) override
    {
        l_->record(QString("backtest.set_token '%1' %2 '%3'").arg(token).arg(exp).arg(account));
    }
    QString get_tickvault_token() override
    {
        l_->record("backtest.get_token");
        return "tok";
    }
    void stop_run_and_wait(int ms) override
    {
        l_->record(QString("backtest.stop_run_and_wait %1").arg(ms));
        l_->waited("backtest.stop_run_and_wait", ms);
    }
    void wait_minute_worker(int ms) override
    {
        l_->record(QString("backtest.wait_minute_worker %1").arg(ms));
        l_->waited("backtest.wait_minute_worker", ms);
    }
    void close_minute_popup() override { l_->record("backtest.close_minute_popup"); }
};

struct Cloud final : CloudPort {
    Log l_;
    explicit Cloud(Log log) : l_(std::move(log)) { }
    bool present() const override { return l_->modules_present; }
    void register_download_token_hooks(const DownloadTokenHooks&) override { l_->record("cloud.register_hooks"); }
};

struct Holidays final : HolidayPort {
    Log l_;
    explicit Holidays(Log log) : l_(std::move(log)) { }
    bool should_auto_update() override
    {
        l_->record("holidays.should_auto_update");
        if (l_->holiday_update_throws)
            throw std::runtime_error("settings unreadable");
        return false;
    }
    void start_online_refresh() override { l_->record("holidays.start_online_refresh"); }
};

struct Tools final : ToolsPort {
    Log l_;
    explicit Tools(Log log) : l_(std::move(log)) { }
    void mem_release_maybe_autostart() override { l_->record("tools.mem_release_maybe_autostart"); }
    void open_file_search_page() override { l_->record("tools.open_file_search_page"); }
};

} // namespace

AppFeatures recording_features(std::shared_ptr<CallLog> log)
{
    AppFeatures f;
    f.grid = std::make_unique<Grid>(log);
    f.styles = std::make_unique<Styles>(log);
    f.hotkeys = std::make_unique<Hotkeys>(log);
    f.reminders = std::make_unique<Reminders>(log);
    f.timetable = std::make_unique<Timetable>(log);
    f.file_search = std::make_unique<FileSearch>(log);
    f.file_management = std::make_unique<FileManagement>(log);
    f.market = std::make_unique<Market>(log);
    f.backtest = std::make_unique<Backtest>(log);
    f.cloud = std::make_unique<Cloud>(log);
    f.holidays = std::make_unique<Holidays>(log);
    f.tools = std::make_unique<Tools>(log);
    return f;
}

} // namespace brindle::test
