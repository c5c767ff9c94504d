#pragma once
// The main window's widgets and snapshots of its state, for the tests and
// other onlookers. A later change of the state shows in a new snapshot; the
// pointers lead to the window's own objects, which stay the window's.
#include "Calendar/app/cloud_sync_job.h"
#include "uiset/main_window_widgets.h"

#include <QList>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QString>

#include <map>
#include <memory>
#include <optional>

class QAction;
class QButtonGroup;
class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QScrollArea;
class QSplitter;
class QStackedWidget;
class QTableWidget;
class QTimer;
class QWidget;

namespace brindle {

class CalculatorWidget;
class CalendarCell;
class CloudRateLimiter;
class Countdown;
class CustomFestivalManager;
class DeferredMediaPlayer;
class GuardedThread;
class HolidayManager;
struct HolidayRefreshState;
class NotepadFeature;
class TaskManager;
class ThemeCheckBox;

// Every widget and helper object the window builds, null until it is built:
// the window keeps its own in one such record. The part the styling reaches
// is the base.
struct WindowWidgets : MainWindowWidgets {
    QWidget* central = nullptr;
    QFrame* edge_highlight = nullptr;
    QTimer* countdown_timer = nullptr;

    // The media thread and its players; each player loads its media back
    // end at its first play.
    GuardedThread* media_thread = nullptr;
    DeferredMediaPlayer* player = nullptr;
    DeferredMediaPlayer* sch_player = nullptr;
    DeferredMediaPlayer* sch_tip_player = nullptr;

    // The settings menu's entries.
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

    // The month grid and the right panel.
    QSplitter* splitter = nullptr;
    QWidget* calendar_view = nullptr;
    QGridLayout* grid_layout = nullptr;
    QList<QList<CalendarCell*>> calendar_cells;
    QWidget* right_widget = nullptr;
    QTableWidget* task_list = nullptr;
    QWidget* reminder_container = nullptr;
    QTableWidget* reminder_table = nullptr;

    // The tools view: its frame, the page stack and the pages once built.
    QWidget* tools_bar = nullptr;
    QWidget* tools_left_bar = nullptr;
    QPushButton* tools_left_toggle_btn = nullptr;
    QWidget* tools_tab_container = nullptr;
    QList<QPushButton*> tools_tab_btns;
    QButtonGroup* tools_tab_group = nullptr;
    QMap<QString, QTimer*> tool_park_timers;
    QStackedWidget* tools_stack = nullptr;
    QWidget* file_manage_page = nullptr;
    QWidget* file_search_page = nullptr;
    QWidget* market_page = nullptr;
    QWidget* bt_page = nullptr;
    QWidget* mem_release_page = nullptr;
    QWidget* calc_page = nullptr;
    CalculatorWidget* calc_widget = nullptr;
    QScrollArea* tools_scroll = nullptr;

    // The memory-release page's controls and timer.
    ThemeCheckBox* mem_release_autostart_chk = nullptr;
    ThemeCheckBox* mem_release_timed_chk = nullptr;
    QSpinBox* mem_release_interval = nullptr;
    QPlainTextEdit* mem_release_excludes = nullptr;
    QPushButton* mem_release_now_btn = nullptr;
    QLabel* mem_release_status = nullptr;
    QTimer* mem_timer = nullptr;
};

struct WindowStateView {
    bool closing = false;
    CloudRateLimiter* cloud_guard = nullptr;
    bool cloud_logged_in = false;
    bool cloud_sync_busy = false;
    const std::map<QString, CloudSyncJob>* cloud_sync_jobs = nullptr;
    int cloud_sync_seq = 0;
    Countdown* countdown = nullptr;
    int current_month = 0;
    int current_year = 0;
    std::optional<QPoint> drag_pos;
    std::optional<QRect> drag_start_geom;
    std::optional<QPoint> drag_start_pos;
    CustomFestivalManager* festival_manager = nullptr;
    bool file_search_initialized = false;
    std::shared_ptr<HolidayManager> holiday_manager;
    std::shared_ptr<HolidayRefreshState> holiday_refresh;
    int holiday_run_no = 0;
    bool in_startup = false;
    double lock_minimize_at = 0.0;
    bool need_holiday = false;
    bool mem_release_service_running = false; // the timed or start-up release service
    bool mem_release_running = false;         // a release run is still going on its thread
    bool self_release_running = false;        // the program's own memory is being paged out
    NotepadFeature* notepad = nullptr;
    int pin_wait_modal = 0;
    std::optional<QRect> pinned_rect;
    QString resize_edge;
    bool schedule_mode = false;
    bool schedule_running = false;
    bool schedule_engine = false;        // the timetable engine exists
    bool schedule_settings_busy = false; // an opening of the settings window is queued
    bool task_dlg_open = false;
    TaskManager* task_manager = nullptr;
    int tool_park_ms = 0;
    int tools_cur_page = 0;
    bool tools_left_collapsed = false;
    bool tools_mode = false;
    bool user_minimized = false;
};

} // namespace brindle
