#pragma once
// The program's one main window and the hub every feature hangs on. Its
// method groups live in one source file per feature
// (brindle_calendar_app_<feature>.cpp); features that are parts of their own
// are reached through the ports of AppFeatures, and reach the window through
// narrow hosts of their own. Its state is private.
#include "Calendar/app/cloud_sync_job.h"
#include "Calendar/app/feature_ports.h"
#include "Calendar/app/media_failure_log.h"
#include "Calendar/app/reminder_services_host.h"
#include "Calendar/app/style_window_host.h"
#include "Calendar/app/task_windows_host.h"
#include "Calendar/app/timetable_window_host.h"
#include "Calendar/app/tool_page_build.h"
#include "Calendar/app/window_view.h"
#include "Calendar/hotkeys/hotkey_host.h"

#include "Calendar/core/json_io.h"

#include <QDeadlineTimer>
#include <QMainWindow>
#include <QMap>
#include <QSet>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QButtonGroup;
class QCloseEvent;
class QComboBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLayout;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QSplitter;
class QStackedWidget;
class QTableWidget;
class QTableWidgetItem;
class QTimer;

namespace brindle {

class AppEventFilter;
class AppFestivalHost;
class AppHotkeyHost;
class AppReminderServices;
class AppStyleHost;
class AppTaskWindows;
class CalculatorWidget;
class FloatingStatusBar;
class ThemeCheckBox;
class WorkingSetLayer;
struct MemReleaseCounts;
struct MemReleaseReport;
class MemReleaseWorker;
class MinimizeBlocker;
class NotepadFeature;
class SettingsMenu;
class StackPagesAside;
class CalendarCell;
class MonthGridRenderer;
class CloudRateLimiter;
class Config;
class Countdown;
class OnlineHolidaySources;
class WindowLockOps;
struct HolidayRefreshState;
class CustomFestivalManager;
class DeferQueue;
class DeferredMediaPlayer;
class GuardedThread;
class HolidayManager;
class ReminderManager;
class TaskManager;
class WindowConfig;

// Chooses Qt's ffmpeg media back end unless QT_MEDIA_BACKEND names one.
void _prefer_ffmpeg_media_backend();

class BrindleCalendarApp : public QMainWindow,
                           private TimetableWindowHost,
                           private TaskWindowsHost,
                           private ReminderServicesHost,
                           private HotkeyHost,
                           private StyleWindowHost {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrindleCalendarApp)
public:
    // Builds the window in its fixed order; it stays hidden until shown.
    explicit BrindleCalendarApp(AppFeatures features = make_app_features());
    ~BrindleCalendarApp() override;

    // The application-wide event filter: tooltips in the tip window, and the
    // layout events of the quote table and the file-management grid.
    bool eventFilter(QObject* watched, QEvent* event) override;
    AppEventFilter* app_events() const { return app_events_; }

    // The feature ports, the settings store (which the hosts below hand
    // their parts too) and the deferral queue.
    AppFeatures& features() { return features_; }
    Config& config() override { return *config_; }
    DeferQueue& defer_queue() { return *defer_queue_; }

    // The window's own parts: task windows, festival dialogs, styling,
    // hotkeys and reminder services (the last three null when the window was
    // given other ports for them).
    AppTaskWindows& task_windows() { return *task_windows_; }
    AppFestivalHost& festival_host() { return *festival_host_; }
    AppStyleHost* style_host() { return style_host_; }
    AppHotkeyHost* hotkey_host() { return hotkey_host_; }
    AppReminderServices* reminder_services() { return reminder_services_; }

    // What onlookers (the tests among them) may look at: the widgets and a
    // snapshot of the state.
    const WindowWidgets& widgets() const { return ui_; }
    WindowStateView state() const;

    // --- start-up, once the window is shown (startup_sequence.cpp) ---
    // Start-up work the first frame does not need, queued by the start-up
    // right after that frame: the media thread and its players, and the
    // reminders due at start-up.
    void after_first_frame();
    // Hands freed start-up memory back to the system.
    void startup_ws_trim();

    // --- what the program's seams replace (tests give their own) ---
    // How long a hidden tool page waits before it parks.
    void set_tool_park_delay(int ms);
    void set_working_set_layer(std::unique_ptr<WorkingSetLayer> layer);
    // `guard` null: cloud transfers go unlimited.
    void set_cloud_guard(std::unique_ptr<CloudRateLimiter> guard);
    void set_window_lock_ops(std::unique_ptr<WindowLockOps> ops);
    void set_holiday_manager(std::shared_ptr<HolidayManager> manager);

    // --- the today panel's actions (brindle_calendar_app_tasks.cpp) ---
    void refresh_tasks_and_reminders();
    void delete_selected_task();
    void add_task_dialog(const std::optional<QString>& default_date = std::nullopt, const Json& task = nullptr,
                         std::function<void()> on_done = {});

    // --- layout clearing (brindle_calendar_app_layout_clearing.cpp) ---
    void clear_layout(QLayout* layout);

signals:
    // A data-set transfer ended: its job key, success, and "upload:<bytes>",
    // "download" or the error text.
    void cloudSyncFinished(const QString& key, bool ok, const QString& info);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The window's own methods behind the grid, holiday and tools ports it
    // makes when it is given none (brindle_calendar_app.cpp).
    class WindowGridPort;
    class WindowHolidayPort;
    class WindowToolsPort;

    // The window's own method groups, one source file each.

    // --- construction (brindle_calendar_app.cpp) ---
    void _defer(double ms, std::function<void()> fn, const QString& key = QString()) override;
    bool set_app_icon(const QString& path) override;
    void set_window_icon();

    // --- the layout (brindle_calendar_app_layout*.cpp) ---
    void toggle_tools_view();
    QStackedWidget* tools_stack() const override { return ui_.tools_stack; }
    // Tool page `index` once built; null before that or out of range.
    QWidget* _tool_page(int index) const override;
    QList<int> hidden_tool_pages() const override;
    bool set_tool_page_aside_step(int index) override;
    bool put_tool_page_back_step(int index) override;
    // The page whole at once, before it is shown.
    void put_tool_page_back(int index);
    bool schedule_running() const override;
    // The running switch alone; the grid follows at its next redraw.
    void set_schedule_running(bool running) override;
    int _icon_btn_d() const;
    QString _lock_hotkey_hint() const;
    bool _tool_page_built(int index) const;
    // The file-search page; also makes the file-search port.
    QWidget* _create_file_search_page();
    void _on_tools_tab_selected(int index);
    void _toggle_tools_left_bar();
    int _tools_left_bar_width();
    // Fills the hidden tools area (left bar, tabs, page stack) the first time
    // it is needed; until then those members are empty.
    void _ensure_tools_bar();
    void _open_file_search_tool();
    void _open_calculator_tool();
    void _toggle_schedule_mode();
    // "课表设置": opens the settings window on the next event-loop turn.
    void _open_schedule_settings();
    // True when the month grid is drawn as a timetable.
    bool _schedule_view_active() const;
    void _apply_tool_customization() override;
    void setup_ui();
    // A menu entry or button whose feature is not part of this build yet.
    void _report_unavailable(const QString& feature);
    // A tool page; a builder that fails gives a page with the error text.
    QWidget* _build_tool_page(const QString& title, const std::function<QWidget*()>& builder);
    // Tool page `index` made on its first showing over the coming turns,
    // one step a turn: until it is placed its stack slot holds an empty
    // stand-in and its port is the null form. Once placed it is shown with
    // its on-show work if its tab is still the current one. A build whose
    // tab was left before its first step is dropped: the page waits for its
    // tab.
    void _build_tool_page_in_turns(int index);
    void _next_tool_page_turn(int index);
    // The first part of page `index` and the steps left to make it whole.
    ToolPageParts _make_tool_page(int index);
    // One step of page `index`'s build (its making first).
    void _tool_page_step(int index);
    // Puts the made page `index` in its stand-in's slot, with the tools styles.
    QWidget* _place_tool_page(int index);
    // A page's on-show work once it is current.
    void _tool_page_shown(int index);
    static QWidget* _placeholder_page(const QString& text);
    // The market quote page over the window's data folder and holiday map;
    // also makes the market port the shutdown reaches it through.
    QWidget* _create_market_page();
    // A tool page by title, in parts: "股票行情" the market page, "文件提取"
    // the file-management page's fields, then its grid and its port; any
    // other a placeholder.
    ToolPageParts _create_management_page_parts(const QString& title);
    // The backtest page over the engine, or the one notice label when the
    // engine is absent; in parts: the page with its parameters, then the
    // rest of the page and its views.
    ToolPageParts _create_backtest_page_parts();
    // Redraws the grid after a timetable mode or running-state change.
    void _apply_schedule_mode_display();
    void _open_schedule_settings_now();
    void _update_schedule_bar_visibility();

    // --- idle parking of tool pages (brindle_calendar_app_parking.cpp) ---
    bool _tool_page_active(const QString& key) const;
    void _tool_park_fire(const QString& key);
    QTimer* _ensure_park_timer(const QString& key);
    void _tool_park_schedule(const QString& key);
    void _tool_park_cancel(const QString& key);
    void _tool_park_update();

    // --- memory release (brindle_calendar_app_mem_release.cpp) ---
    void _mem_release_maybe_autostart();
    bool _mem_release_service_running() const;
    void _mem_release_on_timer();
    // Whether a release run started on its thread is still going.
    bool _mem_release_running() const;
    void _mem_release_on_show();
    void _mem_release_self();
    void show_settings_menu() override;
    // Both controls' slot; false when the entry could not be changed.
    bool on_auto_start_toggled(bool checked) override;
    QWidget* _create_memory_release_page();
    // The service that the page's stored boxes start when it is built, for
    // the start-up that builds no page.
    void _mem_release_start_stored_service();
    void _mem_release_load_settings();
    void _mem_release_on_autostart(bool ticked);
    void _mem_release_on_timed(bool ticked);
    void _mem_release_on_interval(int value);
    void _mem_release_on_excludes();
    QTimer* _mem_timer_ensure();
    void _mem_release_set_service(bool running);
    void _mem_release_update_status();
    void _mem_release_now();
    // What a run started by _mem_release_do answers, each with the run's
    // number, on the GUI thread and only while the window lives. Empty
    // members are not called.
    struct MemReleaseReplies {
        std::function<void(quint64 run, int done, int total)> progress;
        std::function<void(quint64 run, const MemReleaseReport& report)> done;
        std::function<void(quint64 run, const QString& message)> failed;
    };
    // Starts one release run on its own thread with the stored excluded
    // names, read afresh; a failure is logged under `log_tag`. Returns the
    // run's number.
    quint64 _mem_release_do(bool include_self, const QString& log_tag, MemReleaseReplies replies);
    // The post-backtest run: the program included; `done` gets its counts.
    // A failed run is logged and not reported.
    void _mem_release_in_background(std::function<void(const MemReleaseCounts&)> done);
    WorkingSetLayer& working_set() { return *working_set_; }

    // --- cloud account and data-set sync (brindle_calendar_app_cloud.cpp) ---
    void _open_cloud(const QString& kind);
    void _update_login_button() override;
    // Backs up ("upload") or restores ("download") one data set; returns at
    // once, the outcome reaches the user in message boxes. One job per data
    // set runs at a time. `parent` null: the main window.
    void _cloud_sync(const QString& mode, const QString& module, const QStringList& file_paths,
                     std::function<void()> reload_fn = {}, std::function<void()> refresh_ui = {},
                     QWidget* parent = nullptr, bool rate_limit = true) override;
    void _on_cloud_sync_finished(const QString& key, bool ok, const QString& info);
    // Asks every running backup or restore to stop; they report as usual.
    void _cancel_cloud_syncs();
    void _auto_restore_login();
    void _on_login_btn_clicked();
    bool _confirm_cloud_overwrite(const QString& mode, const QString& module, QWidget* parent = nullptr);
    // Data-set key → display name of the overwrite question.
    static QString _cloud_module_name(const QString& module);

    // --- automatic update (brindle_calendar_app_auto_update.cpp) ---
    // Makes the one update watcher (when there is none) and starts it.
    void _start_auto_update();
    void _on_auto_update_state(const QString& msg);
    void _on_auto_update_ready(const QString& path, const QString& ver);
    void _show_auto_update_prompt(const QString& path, const QString& ver);

    // --- frame visuals and window events (brindle_calendar_app_events.cpp) ---
    void update_window_background();
    void on_splitter_moved(int pos, int index);
    void update_maximize_button() override;
    // The sheets update_window_background gives the central widget and the title bar.
    QString _window_background_sheet() const;
    QString _title_bar_sheet() const;
    QString _month_box_sheet() const;
    // Gives a drop-down box the font apply_styles gives its role ("title",
    // "status") as it is made: given once its list is filled, the font would
    // lay the hidden list out again.
    void _give_box_role_font(QComboBox* box, const QString& role) const;
    void toggle_maximize();

    // --- window lock (brindle_calendar_app_lock.cpp) ---
    void update_lock_button();
    void _apply_locked_state_on_startup();
    void toggle_window_lock() override;
    bool _pin_desktop_lock(bool on);
    void _lock_input_selfheal();
    void _on_minimize_clicked();
    unsigned long long _window_hwnd();
    bool _dock_to_desktop(bool on);
    void _refresh_lock_visual();
    void _pin_desktop_lock_current();
    // False (after scheduling a retry) while a modal dialog is open.
    bool _pin_desktop_lock_deferred_ok();
    void _lock_clear_transient_ui();

    // --- holiday refresh at start-up (brindle_calendar_app_holidays.cpp) ---
    void _start_holiday_online_refresh();
    // The end of a run, whenever it comes: redraws the grid when the map
    // changed and shows or clears the failure line. A run that is not the
    // latest, or one that ends after the close began, is dropped.
    void _on_holiday_refresh_done(const std::shared_ptr<HolidayRefreshState>& state);
    // The holiday line tells the latest refresh run of the manager, started
    // here or by hand: `failure` empty hides it. An older run's end is dropped.
    void _show_holiday_line(int refresh_run, const QString& failure);
    // Waits for a running refresh worker no longer than a stopped refresh
    // needs to end, and within the close's budget.
    void _wait_holiday_refresh();

    // --- frameless move and resize (brindle_calendar_app_frameless.cpp) ---
    QString _get_resize_edge(const QPoint& pos) const;
    static std::optional<Qt::CursorShape> _get_cursor_shape(const QString& edge);
    // A resize from `edge` starts with the pointer at `global_pos`.
    void _begin_resize(const QString& edge, const QPoint& global_pos);
    void _resize_window(const QPoint& global_pos);
    void show_edge_highlight(const QString& edge);
    void hide_edge_highlight();

    // --- window state (brindle_calendar_app_window_state.cpp) ---
    QSplitter* _main_splitter() const;
    void load_window_geometry();
    void load_splitter_state();
    void save_splitter_state();
    void save_reminder_column_widths();
    void on_reminder_column_resized(int logical_index, int old_size, int new_size);

    // --- tool tabs and customisation (brindle_calendar_app_tools.cpp) ---
    void _ensure_file_search_initialized();
    QWidget* _create_calculator_page();
    void _calc_on_show();

    // --- month grid and navigation (brindle_calendar_app_grid.cpp) ---
    void refresh_calendar();
    void on_cell_clicked(int row, int col);
    void reposition_all_marks();
    void on_year_month_changed();
    // A wheel turn or key press on a date selector: month switches it causes
    // are drawn once the burst of such input is handled, the last one only.
    void _on_selector_input();
    void _draw_switched_month();
    void goto_today();
    void year_decrease();
    void year_increase();
    void month_decrease();
    void month_increase();

    // --- today panel and task dialog (brindle_calendar_app_tasks.cpp) ---
    void edit_task_from_list(QTableWidgetItem* item);
    void edit_reminder_from_list(QTableWidgetItem* item);
    void delete_selected_reminder();
    void _add_task_dialog_now(const std::optional<QString>& default_date, const Json& task,
                              const std::function<void()>& on_done);
    void _build_task_dialog(const std::optional<QString>& default_date, const Json& task);

    // --- media thread (brindle_calendar_app_media.cpp) ---
    // Files a write the first frame need not wait for: held until that frame,
    // then run through the deferral queue under `key`.
    void _write_after_first_frame(const QString& key, std::function<void()> write);
    // The media thread and its players, at once; a no-op once they exist.
    void _start_media();
    void _create_media_thread();
    void _create_media_players();
    void _make_media_players_here(); // on the media thread
    // Deletes the media objects on their thread, then ends it within 3 s.
    void _stop_media_thread();

    // --- shutdown (brindle_calendar_app_shutdown.cpp) ---
    void _stop_market_workers(int timeout = 15000);

    // What the timetable, task windows and reminder services see of the
    // window (brindle_calendar_app_hosts.cpp).
    void start_media() override;
    void apply_schedule_mode_display() override;
    void refresh_schedule_view() override;
    TaskManager& task_store() override;
    ReminderManager& reminder_store() override;
    void open_task_form(const std::optional<QString>& date, const Json& task, std::function<void()> on_done) override;
    void refill_today_panel() override;
    void redraw_month_grid() override;
    QObject* reminder_player() override;
    QThread* media_thread() override;
    bool media_pending() const override;
    QLabel* clock_label() override;
    void tick_countdown() override;
    // What the key bindings see of the window.
    QWidget* main_window() override;
    bool is_closing() const override;
    void defer(double ms, std::function<void()> fn, const QString& key) override;
    bool has_deferred(const QString& key) const override;
    void open_file_search_tool() override;
    void set_user_minimized(bool on) override;
    void set_status_text(const QString& text) override;
    QWidget* lock_button() override;
    QWidget* settings_button() override;
    QWidget* search_tool_button() override;
    // What the styling sees of the window.
    WindowConfig& window_config() override;
    MainWindowWidgets style_widgets() const override;
    QList<QPushButton*> tools_tab_buttons() const override;
    QPushButton* tools_left_toggle() const override;
    bool in_startup() const override;
    void set_auto_start_mark(bool checked) override;

    // The window's state; its parts reach it through their hosts.
    WindowWidgets ui_;
    bool in_startup_ = true;
    bool first_frame_shown_ = false;
    bool self_release_running_ = false; // the program's own memory is being paged out
    std::vector<std::pair<QString, std::function<void()>>> writes_after_first_frame_;
    bool own_market_ = false;          // the window builds the market page and its port
    bool own_file_management_ = false; // likewise the file-management page
    bool own_file_search_ = false;     // likewise the file-search page
    bool closing_ = false;
    std::unique_ptr<Config> config_;
    std::unique_ptr<WindowConfig> window_config_;
    std::unique_ptr<TaskManager> task_manager_;
    std::unique_ptr<ReminderManager> reminder_manager_;
    std::unique_ptr<CustomFestivalManager> festival_manager_;
    std::shared_ptr<OnlineHolidaySources> holiday_sources_;
    std::shared_ptr<HolidayManager> holiday_manager_;
    bool need_holiday_ = false;
    std::unique_ptr<CloudRateLimiter> cloud_guard_; // none when it could not be made
    int current_year_ = 0;
    int current_month_ = 0;
    std::unique_ptr<MonthGridRenderer> grid_renderer_; // keeps recent months' laid-out texts
    bool schedule_mode_ = false;
    bool schedule_running_ = false;
    bool schedule_engine_ = false;        // the timetable engine exists
    bool schedule_settings_busy_ = false; // an opening of the settings window is queued

    int edge_width_ = 12;
    std::optional<QPoint> drag_pos_;
    QString resize_edge_; // empty: no resize in progress
    std::optional<QPoint> drag_start_pos_;
    std::optional<QRect> drag_start_geom_;

    std::optional<QRect> pinned_rect_;
    bool user_minimized_ = false;
    bool tools_mode_ = false;
    int right_width_before_tools_ = 0; // the right panel's width when the tools view opened

    bool selector_burst_ = false;
    bool media_pending_ = true; // until the players exist (after the first frame)
    bool is_music_playing_ = false;
    MediaFailureLog media_failures_;

    std::map<QString, CloudSyncJob> cloud_sync_jobs_;
    QPointer<QObject> auto_update_watcher_;         // the cloud module's AutoUpdateWatcher
    QPointer<FloatingStatusBar> update_status_bar_; // the update's texts
    bool cloud_logged_in_ = false;                  // the state the login button last showed
    int cloud_sync_seq_ = 0;
    bool cloud_sync_busy_ = false;

    bool tools_left_collapsed_ = false;
    // Expanded width of the left bar: measured from the tab texts in
    // tools_tab_font_ when first needed (0 until then).
    int tools_left_width_ = 0;
    QFont tools_tab_font_;
    int tools_cur_page_ = -1;
    std::map<int, ToolPageBuild> tool_page_builds_; // pages being made over turns
    // Hidden pages out of the window while a restyle runs; made with the stack.
    std::unique_ptr<StackPagesAside> tool_pages_aside_;
    bool file_search_initialized_ = false;
    int tool_park_ms_ = 60000;

    quint64 mem_release_run_no_ = 0;  // the number of the last run started
    quint64 mem_release_now_run_ = 0; // the release-now run the page waits for; 0: none
    int mem_release_in_flight_ = 0;   // runs started and not yet answered

    std::unique_ptr<Countdown> countdown_;

    // Feature windows and services hung on the window.
    std::unique_ptr<NotepadFeature> notepad_;
    std::unique_ptr<SettingsMenu> settings_menu_logic_;
    std::unique_ptr<MinimizeBlocker> minimize_blocker_;

    // Month grid, dialogs and lock state.
    bool cal_shown_once_ = false;
    bool task_dlg_open_ = false;
    int pin_wait_modal_ = 0;
    double lock_minimize_at_ = 0.0;
    std::unique_ptr<WindowLockOps> lock_ops_;
    std::shared_ptr<HolidayRefreshState> holiday_refresh_;
    int holiday_run_no_ = 0;
    QPointer<GuardedThread> holiday_thread_;
    int holiday_line_run_ = 0; // the manager's run the holiday line tells

    AppEventFilter* app_events_ = nullptr;
    bool _window_locked() const;
    void _build_title_bar();
    void _build_title_buttons(QWidget* right_container, int side);
    void _build_settings_menu();
    void _build_calendar_pane();
    void _build_right_panel();
    void _build_tools_area();
    void _apply_panel_sizes();
    // The reminder columns' widths from the panel font size.
    std::vector<int> _reminder_column_font_widths() const;
    // Shares the reminder columns over the table's room while no widths were
    // stored at start and the user has set none.
    void _fit_reminder_columns();
    bool fitting_reminder_columns_ = false;
    bool reminder_columns_fitted_ = false;
    void _build_status_bar();
    void _build_countdown(QHBoxLayout* status_layout);
    void _track_mouse_below_window();

    // Builds the feature windows and the window's own ports once the
    // settings and stores exist.
    void _attach_features(bool own_styles, bool own_hotkeys, bool own_reminders);

    AppFeatures features_;
    DeferQueue* defer_queue_ = nullptr;
    std::unique_ptr<AppTaskWindows> task_windows_;
    std::shared_ptr<WorkingSetLayer> working_set_; // shared with a background release
    std::unique_ptr<AppFestivalHost> festival_host_;
    AppStyleHost* style_host_ = nullptr;               // held by features_.styles
    AppHotkeyHost* hotkey_host_ = nullptr;             // held by features_.hotkeys
    AppReminderServices* reminder_services_ = nullptr; // held by features_.reminders
};

} // namespace brindle
