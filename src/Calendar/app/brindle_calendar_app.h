#pragma once
// The program's one main window and the hub every feature hangs on. Its
// method groups live in one source file per feature
// (brindle_calendar_app_<feature>.cpp); features that are parts of their own
// are reached through the ports of AppFeatures.
#include "Calendar/app/cloud_sync_job.h"
#include "Calendar/app/feature_ports.h"

#include "Calendar/core/json_io.h"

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
class MinimizeBlocker;
class NotepadFeature;
class SettingsMenu;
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

class BrindleCalendarApp : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrindleCalendarApp)
public:
    // Builds the window in its fixed order; it stays hidden until shown.
    explicit BrindleCalendarApp(AppFeatures features = make_app_features());
    ~BrindleCalendarApp() override;

    // The application-wide event filter: tooltips in the tip window, and the
    // layout events of the quote table and the file-management grid.
    bool eventFilter(QObject* watched, QEvent* event) override;
    AppEventFilter* app_events() const { return _app_events; }

    AppFeatures& features() { return features_; }
    DeferQueue& defer_queue() { return *defer_queue_; }
    AppTaskWindows& task_windows() { return *_task_windows; }
    AppFestivalHost& festival_host() { return *_festival_host; }
    // The window's own styling, hotkeys and reminder services; null when the
    // window was given other ports for them.
    AppStyleHost* style_host() { return _style_host; }
    AppHotkeyHost* hotkey_host() { return _hotkey_host; }
    AppReminderServices* reminder_services() { return _reminder_services; }

    // Keyed deferral (see DeferQueue::_defer).
    void _defer(double ms, std::function<void()> fn, const QString& key = QString());

    // --- construction (brindle_calendar_app.cpp) ---
    void set_window_icon();
    // Sets and stores the program icon; false when `path` gives no usable icon.
    bool set_app_icon(const QString& path);

    // --- the layout (brindle_calendar_app_layout*.cpp) ---
    void setup_ui();
    int _icon_btn_d() const;
    QString _lock_hotkey_hint() const;
    // A menu entry or button whose feature is not part of this build yet.
    void _report_unavailable(const QString& feature);
    // A tool page; a builder that fails gives a page with the error text.
    QWidget* _build_tool_page(const QString& title, const std::function<QWidget*()>& builder);
    // Tool page `index` of the stack, built on its first call: until a page
    // is first shown its stack slot holds an empty stand-in and its port is
    // the null form. Returns the page (nullptr for an index out of range).
    QWidget* _ensure_tool_page(int index);
    bool _tool_page_built(int index) const;
    static QWidget* _placeholder_page(const QString& text);
    // The market quote page over the window's data folder and holiday map;
    // also makes the market port the shutdown reaches it through.
    QWidget* _create_market_page();
    // A tool page by title: "股票行情" the market page, "文件提取" the
    // file-management page (and its port), any other a placeholder.
    QWidget* _create_management_page(const QString& title);
    // The file-search page; also makes the file-search port.
    QWidget* _create_file_search_page();
    // The backtest page over the engine, or the one notice label when the
    // engine is absent.
    QWidget* _create_backtest_page();
    void _on_tools_tab_selected(int index);
    void _toggle_tools_left_bar();
    int _tools_left_bar_width();
    // Fills the hidden tools area (left bar, tabs, page stack) the first time
    // it is needed; until then those members are empty.
    void _ensure_tools_bar();
    void toggle_tools_view();
    void _open_file_search_tool();
    void _open_calculator_tool();
    void _toggle_schedule_mode();
    // Redraws the grid after a timetable mode or running-state change.
    void _apply_schedule_mode_display();
    // "课表设置": opens the settings window on the next event-loop turn.
    void _open_schedule_settings();
    void _open_schedule_settings_now();
    void _update_schedule_bar_visibility();
    // True when the month grid is drawn as a timetable.
    bool _schedule_view_active() const;

    // --- tool tabs and customisation (brindle_calendar_app_tools.cpp) ---
    void _apply_tool_customization();
    void _ensure_file_search_initialized();
    QWidget* _create_calculator_page();
    void _calc_on_show();

    // --- idle parking of tool pages (brindle_calendar_app_parking.cpp) ---
    QTimer* _ensure_park_timer(const QString& key);
    bool _tool_page_active(const QString& key) const;
    void _tool_park_schedule(const QString& key);
    void _tool_park_cancel(const QString& key);
    void _tool_park_update();
    void _tool_park_fire(const QString& key);

    // --- memory release (brindle_calendar_app_mem_release.cpp) ---
    QWidget* _create_memory_release_page();
    // The service that the page's stored boxes start when it is built, for
    // the start-up that builds no page.
    void _mem_release_start_stored_service();
    void _mem_release_load_settings();
    void _mem_release_on_autostart(bool ticked);
    void _mem_release_on_timed(bool ticked);
    void _mem_release_on_interval(int value);
    void _mem_release_on_excludes();
    bool _mem_release_service_running() const;
    QTimer* _mem_timer_ensure();
    void _mem_release_set_service(bool running);
    void _mem_release_on_timer();
    void _mem_release_on_show();
    void _mem_release_update_status();
    void _mem_release_now();
    // `excludes` null: the stored names, read afresh.
    MemReleaseCounts _mem_release_do(const QSet<QString>* excludes = nullptr, bool include_self = false);
    void _mem_release_maybe_autostart();
    void _mem_release_self();
    void _startup_ws_trim();
    WorkingSetLayer& working_set() { return *_working_set; }
    void set_working_set_layer(std::unique_ptr<WorkingSetLayer> layer);
    void show_settings_menu();
    // Both controls' slot; false when the entry could not be changed.
    bool on_auto_start_toggled(bool checked);

    // --- cloud account and data-set sync (brindle_calendar_app_cloud.cpp) ---
    void _open_cloud(const QString& kind);
    void _update_login_button();
    void _auto_restore_login();
    void _on_login_btn_clicked();
    // Backs up ("upload") or restores ("download") one data set; returns at
    // once, the outcome reaches the user in message boxes. One job per data
    // set runs at a time. `parent` null: the main window.
    void _cloud_sync(const QString& mode, const QString& module, const QStringList& file_paths,
                     std::function<void()> reload_fn = {}, std::function<void()> refresh_ui = {},
                     QWidget* parent = nullptr, bool rate_limit = true);
    bool _confirm_cloud_overwrite(const QString& mode, const QString& module, QWidget* parent = nullptr);
    void _on_cloud_sync_finished(const QString& key, bool ok, const QString& info);
    // Data-set key → display name of the overwrite question.
    static QString _cloud_module_name(const QString& module);

    // --- automatic update (brindle_calendar_app_auto_update.cpp) ---
    // Makes the one update watcher (when there is none) and starts it.
    void _start_auto_update();
    void _on_auto_update_state(const QString& msg);
    void _on_auto_update_ready(const QString& path, const QString& ver);
    void _show_auto_update_prompt(const QString& path, const QString& ver);

    // --- month grid and navigation (brindle_calendar_app_grid.cpp) ---
    void refresh_calendar();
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
    void on_cell_clicked(int row, int col);

    // --- today panel and task dialog (brindle_calendar_app_tasks.cpp) ---
    void refresh_tasks_and_reminders();
    void edit_task_from_list(QTableWidgetItem* item);
    void delete_selected_task();
    void edit_reminder_from_list(QTableWidgetItem* item);
    void delete_selected_reminder();
    void add_task_dialog(const std::optional<QString>& default_date = std::nullopt, const Json& task = nullptr,
                         std::function<void()> on_done = {});
    void _add_task_dialog_now(const std::optional<QString>& default_date, const Json& task,
                              const std::function<void()>& on_done);
    void _build_task_dialog(const std::optional<QString>& default_date, const Json& task);

    // --- frame visuals and window events (brindle_calendar_app_events.cpp) ---
    // The sheets update_window_background gives the central widget and the title bar.
    QString _window_background_sheet() const;
    QString _title_bar_sheet() const;
    QString _month_box_sheet() const;
    // Gives a drop-down box the font apply_styles gives its role ("title",
    // "status") as it is made: given once its list is filled, the font would
    // lay the hidden list out again.
    void _give_box_role_font(QComboBox* box, const QString& role) const;
    void update_window_background();
    void toggle_maximize();
    void update_maximize_button();
    void on_splitter_moved(int pos, int index);

    // --- window lock (brindle_calendar_app_lock.cpp) ---
    unsigned long long _window_hwnd();
    bool _dock_to_desktop(bool on);
    void _refresh_lock_visual();
    void update_lock_button();
    void toggle_window_lock();
    void _apply_locked_state_on_startup();
    void _pin_desktop_lock_current();
    bool _pin_desktop_lock(bool on);
    // False (after scheduling a retry) while a modal dialog is open.
    bool _pin_desktop_lock_deferred_ok();
    void _lock_clear_transient_ui();
    void _lock_input_selfheal();
    void _on_minimize_clicked();
    void set_window_lock_ops(std::unique_ptr<WindowLockOps> ops);

    // --- holiday refresh at start-up (brindle_calendar_app_holidays.cpp) ---
    void _start_holiday_online_refresh();
    void _poll_holiday_refresh(int tries = 0);
    // Waits for a running refresh worker.
    void _wait_holiday_refresh();

    // --- media thread (brindle_calendar_app_media.cpp) ---
    // Start-up work the first frame does not need, queued by the start-up
    // right after that frame: the media thread and its players.
    void _after_first_frame();
    // Files a write the first frame need not wait for: held until that frame,
    // then run through the deferral queue under `key`.
    void _write_after_first_frame(const QString& key, std::function<void()> write);
    // The media thread and its players, at once; a no-op once they exist.
    void _start_media();
    void _create_media_thread();
    void _create_media_players();
    void _make_media_players_here();  // on the media thread
    // Deletes the media objects on their thread, then ends it within 3 s.
    void _stop_media_thread();

    // --- frameless move and resize (brindle_calendar_app_frameless.cpp) ---
    QString _get_resize_edge(const QPoint& pos) const;
    static std::optional<Qt::CursorShape> _get_cursor_shape(const QString& edge);
    void _resize_window(const QPoint& global_pos);
    void show_edge_highlight(const QString& edge);
    void hide_edge_highlight();

    // --- window state (brindle_calendar_app_window_state.cpp) ---
    void load_window_geometry();
    void load_splitter_state();
    void save_splitter_state();
    void save_reminder_column_widths();
    void on_reminder_column_resized(int logical_index, int old_size, int new_size);
    QSplitter* _main_splitter() const;

    // --- shutdown (brindle_calendar_app_shutdown.cpp) ---
    void _stop_market_workers(int timeout = 15000);

    // --- layout clearing (brindle_calendar_app_layout_clearing.cpp) ---
    void clear_layout(QLayout* layout);

    // State that the feature parts read and change.
    bool _in_startup = true;
    bool _first_frame_shown = false;
    std::vector<std::pair<QString, std::function<void()>>> _writes_after_first_frame;
    bool _own_market = false;  // the window builds the market page and its port
    bool _own_file_management = false;  // likewise the file-management page
    bool _own_file_search = false;  // likewise the file-search page
    bool _closing = false;
    std::unique_ptr<Config> config;
    std::unique_ptr<WindowConfig> window_config;
    std::unique_ptr<TaskManager> task_manager;
    std::unique_ptr<ReminderManager> reminder_manager;
    std::unique_ptr<CustomFestivalManager> festival_manager;
    std::shared_ptr<OnlineHolidaySources> _holiday_sources;
    std::shared_ptr<HolidayManager> holiday_manager;
    bool _need_holiday = false;
    std::unique_ptr<CloudRateLimiter> _cloud_guard;  // none when it could not be made
    int current_year = 0;
    int current_month = 0;
    QList<QList<CalendarCell*>> calendar_cells;
    std::unique_ptr<MonthGridRenderer> _grid_renderer;  // keeps recent months' laid-out texts
    bool _schedule_mode = false;
    bool _schedule_running = false;
    bool _schedule_engine = false;  // the timetable engine exists
    bool _schedule_settings_busy = false;  // an opening of the settings window is queued

    int edge_width = 12;
    std::optional<QPoint> drag_pos;
    QString resize_edge;  // empty: no resize in progress
    std::optional<QPoint> drag_start_pos;
    std::optional<QRect> drag_start_geom;

    bool _desktop_lock_active = false;
    std::optional<QRect> _desktop_native_state;
    std::optional<QRect> _pinned_rect;
    bool _user_minimized = false;
    double _sunk_at = 0.0;
    bool _tools_mode = false;
    int _right_width_before_tools = 0;  // the right panel's width when the tools view opened

    GuardedThread* _media_thread = nullptr;
    bool _selector_burst = false;
    bool _media_pending = true;  // until the players exist (after the first frame)
    // Each loads its media back end at its first play.
    DeferredMediaPlayer* player = nullptr;
    bool is_music_playing = false;
    DeferredMediaPlayer* _sch_player = nullptr;
    DeferredMediaPlayer* _sch_tip_player = nullptr;

    QTimer* countdown_timer = nullptr;
    QFrame* edge_highlight = nullptr;

    // Layout widgets that other parts use.
    QWidget* central = nullptr;
    QWidget* title_bar = nullptr;
    QPushButton* year_left_btn = nullptr;
    QComboBox* year_combo = nullptr;
    QPushButton* year_right_btn = nullptr;
    QPushButton* month_left_btn = nullptr;
    QComboBox* month_combo = nullptr;
    QPushButton* month_right_btn = nullptr;
    QPushButton* today_btn = nullptr;
    QLabel* title_label = nullptr;
    QPushButton* login_btn = nullptr;
    QPushButton* settings_btn = nullptr;
    QPushButton* lock_btn = nullptr;
    QPushButton* min_btn = nullptr;
    QPushButton* max_btn = nullptr;
    QPushButton* close_btn = nullptr;
    std::map<QString, CloudSyncJob> _cloud_sync_jobs;
    QPointer<QObject> _auto_update_watcher;  // the cloud module's AutoUpdateWatcher
    QPointer<FloatingStatusBar> _update_status_bar;  // the update's texts
    bool _cloud_logged_in = false;  // the state the login button last showed
    int _cloud_sync_seq = 0;
    bool _cloud_sync_busy = false;

    QMenu* settings_menu = nullptr;
    QAction* reminder_action = nullptr;
    QAction* festival_action = nullptr;
    QAction* notepad_action = nullptr;
    QAction* style_action = nullptr;
    QAction* task_action = nullptr;
    QAction* auto_start_action = nullptr;
    QMenu* cloud_submenu = nullptr;
    QAction* member_action = nullptr;
    QAction* device_action = nullptr;
    QAction* cloud_storage_action = nullptr;
    QAction* msg_action = nullptr;
    QAction* tutorial_action = nullptr;
    QAction* update_action = nullptr;
    QAction* shortcuts_settings_action = nullptr;

    QSplitter* splitter = nullptr;
    QWidget* calendar_view = nullptr;
    QWidget* week_header_widget = nullptr;
    QList<QLabel*> week_labels;
    QWidget* calendar_grid = nullptr;
    QGridLayout* grid_layout = nullptr;
    QWidget* right_widget = nullptr;
    QTableWidget* task_list = nullptr;
    QWidget* reminder_container = nullptr;
    QTableWidget* reminder_table = nullptr;

    QWidget* tools_bar = nullptr;
    QWidget* _tools_left_bar = nullptr;
    bool _tools_left_collapsed = false;
    QPushButton* tools_left_toggle_btn = nullptr;
    QWidget* tools_tab_container = nullptr;
    QList<QPushButton*> tools_tab_btns;
    QButtonGroup* tools_tab_group = nullptr;
    // Expanded width of the left bar: measured from the tab texts in
    // _tools_tab_font when first needed (0 until then).
    int _tools_left_width = 0;
    QFont _tools_tab_font;
    int _tools_cur_page = -1;
    bool _file_search_initialized = false;
    int _tool_park_ms = 60000;
    QMap<QString, QTimer*> _tool_park_timers;
    QStackedWidget* tools_stack = nullptr;
    QWidget* file_manage_page = nullptr;
    QWidget* file_search_page = nullptr;
    QWidget* market_page = nullptr;
    QWidget* bt_page = nullptr;
    QWidget* mem_release_page = nullptr;
    QWidget* calc_page = nullptr;
    CalculatorWidget* calc_widget = nullptr;
    QScrollArea* tools_scroll = nullptr;

    ThemeCheckBox* mem_release_autostart_chk = nullptr;
    ThemeCheckBox* mem_release_timed_chk = nullptr;
    QSpinBox* mem_release_interval = nullptr;
    QPlainTextEdit* mem_release_excludes = nullptr;
    QPushButton* mem_release_now_btn = nullptr;
    QLabel* mem_release_status = nullptr;
    QTimer* _mem_timer = nullptr;

    QLabel* status_label = nullptr;
    QPushButton* notepad_btn = nullptr;
    QPushButton* search_tool_btn = nullptr;
    QPushButton* calc_open_btn = nullptr;
    QPushButton* tools_toggle_btn = nullptr;
    QPushButton* schedule_mode_btn = nullptr;
    QPushButton* schedule_settings_btn = nullptr;
    QLabel* countdown_label = nullptr;
    QComboBox* countdown_hour_combo = nullptr;
    QLabel* colon_label = nullptr;
    QComboBox* countdown_min_combo = nullptr;
    QPushButton* countdown_start_btn = nullptr;
    QLabel* countdown_remain_label = nullptr;
    std::unique_ptr<Countdown> _countdown;

    // Feature windows and services hung on the window.
    std::unique_ptr<NotepadFeature> notepad;
    std::unique_ptr<SettingsMenu> _settings_menu;
    std::unique_ptr<MinimizeBlocker> _minimize_blocker;

    // Month grid, dialogs and lock state.
    bool _cal_shown_once = false;
    bool _task_dlg_open = false;
    int _pin_wait_modal = 0;
    double _lock_minimize_at = 0.0;
    std::unique_ptr<WindowLockOps> _lock_ops;
    std::shared_ptr<HolidayRefreshState> _holiday_refresh;
    int _holiday_run_no = 0;
    QPointer<GuardedThread> _holiday_thread;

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
    AppEventFilter* _app_events = nullptr;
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
    bool _fitting_reminder_columns = false;
    bool _reminder_columns_fitted = false;
    void _build_status_bar();
    void _build_countdown(QHBoxLayout* status_layout);
    void _track_mouse_below_window();

    // Builds the feature windows and the window's own ports once the
    // settings and stores exist.
    void _attach_features(bool own_styles, bool own_hotkeys, bool own_reminders);

    AppFeatures features_;
    DeferQueue* defer_queue_ = nullptr;
    std::unique_ptr<AppTaskWindows> _task_windows;
    std::unique_ptr<WorkingSetLayer> _working_set;
    std::unique_ptr<AppFestivalHost> _festival_host;
    AppStyleHost* _style_host = nullptr;          // held by features_.styles
    AppHotkeyHost* _hotkey_host = nullptr;        // held by features_.hotkeys
    AppReminderServices* _reminder_services = nullptr;  // held by features_.reminders
};

} // namespace brindle
