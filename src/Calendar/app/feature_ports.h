#pragma once
// What the main window's construction and shutdown call of the features that
// are built as their own parts (grid, styles, hotkeys, reminders, timetable,
// file search, file management, market, backtest, cloud, holidays, tools).
// Each port has a null form that does nothing and reports "absent", so the
// window opens and closes cleanly without the feature: the cloud module or the
// backtest engine missing from the running program, a page not built yet, or
// a test that leaves the feature out.
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Calendar/core/stoppable_worker.h"

namespace brindle {

class BacktestPage;
class BrindleCalendarApp;
class DeferredMediaPlayer;

// The month grid and window lock.
class CalendarGridPort {
public:
    virtual ~CalendarGridPort() = default;
    virtual void refresh_calendar() = 0;
    virtual void update_window_background() = 0;
    virtual void update_lock_button() = 0;
    virtual void ensure_desktop_lock_timer() = 0;
    virtual void apply_locked_state_on_startup() = 0;
};

class StylePort {
public:
    virtual ~StylePort() = default;
    virtual void apply_styles() = 0;
    // The tools area's share of the styles, for a tool page built after them.
    virtual void apply_tools_styles() { }
};

// System-wide hotkeys and the double-Ctrl detector.
class HotkeyPort {
public:
    virtual ~HotkeyPort() = default;
    virtual void setup_shortcuts() = 0;
    virtual void unbind_all_and_detach() = 0;
    virtual void uninstall_dblctrl_hook() = 0;
    virtual void remove_dblctrl_filter() = 0;
};

// Reminder checking, the clock, the reminder sound and the countdown.
class ReminderPort {
public:
    virtual ~ReminderPort() = default;
    virtual void start_reminder_checker() = 0;
    virtual void update_clock() = 0;
    virtual void check_reminders_on_startup() = 0;
    virtual void update_countdown() = 0;
    virtual void stop_reminder_sound() = 0;
    // The dark bottom-right pop-up with the sound its words pick.
    virtual void show_bottom_right_message(const QString& message) = 0;
};

// Timetable configuration and playback engine.
class TimetablePort {
public:
    virtual ~TimetablePort() = default;
    virtual bool present() const = 0;
    virtual bool load_running() = 0;  // the "running" key of the timetable file
    virtual bool create_engine() = 0; // false: no engine
    virtual void autostart() = 0;
    virtual void stop_engine(double timeout_s) = 0;
    virtual void stop_course_main() = 0;
    virtual void stop_reminder_timer() = 0; // also drops a pending reminder
    // The built-in course and reminder players, once the media thread has
    // made them.
    virtual void attach_players(DeferredMediaPlayer* course, DeferredMediaPlayer* tip) { (void)course, (void)tip; }
    // Opens the settings window; false when this build has none.
    virtual bool open_settings() { return false; }
};

// The file-search page's index work.
class FileSearchPort {
public:
    virtual ~FileSearchPort() = default;
    virtual void stop_verify_timer() = 0;
    virtual void cancel_index_work() = 0;
    virtual void cancel_verify(bool wait) = 0;
    virtual void stop_usn_monitors() = 0;
    // The index's final checkpoint, within `wait_ms`.
    virtual void checkpoint_all(int wait_ms) = 0;
    virtual void stop_watch_registration(int wait_ms) = 0;

    // The tools view's hooks into the page; until the page exists they do
    // nothing and the page counts as not built.
    virtual bool page_built() { return false; } // the result table exists
    virtual void start_file_search() { }        // may throw
    virtual void restore_file_search_layout() { }
    virtual void sync_search_row_to_splitter() { }
    // The window was maximised, restored or minimised while the page shows.
    virtual void fs_window_state_changed() { }
    virtual void fs_park() { }
    virtual void fs_resume() { }
    // The window became active: verify the index if the last run is old enough.
    virtual void fs_verify_on_activate() { }
    // Re-reads file_search_settings.json after a cloud restore.
    virtual void _load_search_settings() { }
    // The page's status line while it is the page shown; the end puts back
    // the page's own line where `text` still shows.
    virtual void show_search_status(const QString& text) { Q_UNUSED(text); }
    virtual void end_search_status(const QString& text) { Q_UNUSED(text); }
};

class FileManagementPort {
public:
    virtual ~FileManagementPort() = default;
    virtual void cancel_and_wait_worker(int wait_ms) = 0;
    // Refits the grid's columns when the page is shown (no page: nothing).
    virtual void fm_schedule_columns() { }
};

// The market page's resident workers and the hover chart window.
class MarketPort {
public:
    virtual ~MarketPort() = default;
    virtual void stop_refresh_timer() = 0;
    // Spark, K-line, quote and search workers that exist, in that order.
    virtual std::vector<StoppableWorker> workers() = 0;
    virtual std::optional<StoppableWorker> chart_worker() = 0;
    virtual void close_chart_window() = 0;

    // The tools view's hooks into the page (no page: nothing).
    virtual void market_on_show() { }
    virtual void market_park() { }
    virtual void market_resume() { }
};

// The backtest engine, its page and the minute-bar popup.
class BacktestPort {
public:
    virtual ~BacktestPort() = default;
    virtual bool present() const = 0;
    virtual void set_default_cache_dir(const QString& dir) = 0;
    virtual std::pair<bool, QString> fetch_tickvault_token(const QString& account, const QString& password,
                                                           double timeout_s) = 0;
    virtual void set_tickvault_token(const QString& token, double exp, const QString& account) = 0;
    virtual QString get_tickvault_token() = 0;
    virtual void stop_run_and_wait(int wait_ms) = 0;
    virtual void wait_minute_worker(int wait_ms) = 0;
    virtual void close_minute_popup() = 0;
    // Applies the tools accent theme when the page is shown (no page: nothing).
    virtual void bt_on_show() { }
    // The page the run, popup and theme calls go to, once it stands.
    virtual void attach_page(BacktestPage* page) { (void)page; }
};

// The four hooks through which the cloud module reaches the backtest
// engine's data-download token.
struct DownloadTokenHooks {
    std::function<bool(const QString& account, const QString& password, double timeout_s)> fetch;
    std::function<void()> clear;
    std::function<QString()> get;
    std::function<void(const QString& token, double exp)> set_;
};

class CloudPort {
public:
    virtual ~CloudPort() = default;
    virtual bool present() const = 0;
    virtual void register_download_token_hooks(const DownloadTokenHooks& hooks) = 0;
};

// Holiday sources and their online refresh.
class HolidayPort {
public:
    virtual ~HolidayPort() = default;
    virtual bool should_auto_update() = 0; // may throw: counts as due
    virtual void start_online_refresh() = 0;
};

// The tools view: the memory-release service and the page switch.
class ToolsPort {
public:
    virtual ~ToolsPort() = default;
    virtual void mem_release_maybe_autostart() = 0;
    virtual void open_file_search_page() = 0;
};

struct AppFeatures {
    std::unique_ptr<CalendarGridPort> grid;
    std::unique_ptr<StylePort> styles;
    std::unique_ptr<HotkeyPort> hotkeys;
    std::unique_ptr<ReminderPort> reminders;
    std::unique_ptr<TimetablePort> timetable;
    std::unique_ptr<FileSearchPort> file_search;
    std::unique_ptr<FileManagementPort> file_management;
    std::unique_ptr<MarketPort> market;
    std::unique_ptr<BacktestPort> backtest;
    std::unique_ptr<CloudPort> cloud;
    std::unique_ptr<HolidayPort> holidays;
    std::unique_ptr<ToolsPort> tools;

    // Every port in its null form.
    static AppFeatures null_features();
    // Fills every missing port with its null form.
    void complete();
};

// The program's features before the window is made: null forms for the cloud
// and the backtest engine (start-up puts in the real ones when they load);
// empty ports, which the window fills from its own state, for the rest.
AppFeatures make_app_features();

// The token hooks over `backtest`, as the cloud module receives them.
DownloadTokenHooks _download_token_hooks(BacktestPort& backtest);

// Registers the hooks only when both modules are present; an error of the
// registration is ignored.
void _register_download_token_hooks(CloudPort& cloud, BacktestPort& backtest);

} // namespace brindle
