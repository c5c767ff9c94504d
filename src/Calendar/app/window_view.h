#pragma once
// Snapshots of the main window for the tests and other onlookers: the widgets
// it has built (null until they are) and its state. A later change of the
// window shows in a new snapshot; the pointers lead to the window's own
// objects, which stay the window's.
#include "Calendar/app/cloud_sync_job.h"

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
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QSplitter;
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
class HolidayRefreshState;
class NotepadFeature;
class TaskManager;
class ThemeCheckBox;

struct WindowWidgets {
    QWidget* calc_page = nullptr;
    CalculatorWidget* calc_widget = nullptr;
    QList<QList<CalendarCell*>> calendar_cells;
    QWidget* calendar_grid = nullptr;
    QWidget* calendar_view = nullptr;
    QAction* cloud_storage_action = nullptr;
    QComboBox* countdown_hour_combo = nullptr;
    QComboBox* countdown_min_combo = nullptr;
    QLabel* countdown_remain_label = nullptr;
    QPushButton* countdown_start_btn = nullptr;
    QTimer* countdown_timer = nullptr;
    QAction* device_action = nullptr;
    QFrame* edge_highlight = nullptr;
    QAction* festival_action = nullptr;
    QPushButton* lock_btn = nullptr;
    QPushButton* login_btn = nullptr;
    GuardedThread* media_thread = nullptr;
    ThemeCheckBox* mem_release_autostart_chk = nullptr;
    QPlainTextEdit* mem_release_excludes = nullptr;
    QSpinBox* mem_release_interval = nullptr;
    QPushButton* mem_release_now_btn = nullptr;
    QWidget* mem_release_page = nullptr;
    QLabel* mem_release_status = nullptr;
    ThemeCheckBox* mem_release_timed_chk = nullptr;
    QTimer* mem_timer = nullptr;
    QAction* member_action = nullptr;
    QComboBox* month_combo = nullptr;
    QPushButton* month_left_btn = nullptr;
    QPushButton* month_right_btn = nullptr;
    QAction* msg_action = nullptr;
    QAction* notepad_action = nullptr;
    QPushButton* notepad_btn = nullptr;
    DeferredMediaPlayer* player = nullptr;
    QAction* reminder_action = nullptr;
    QWidget* reminder_container = nullptr;
    QTableWidget* reminder_table = nullptr;
    QWidget* right_widget = nullptr;
    DeferredMediaPlayer* sch_player = nullptr;
    DeferredMediaPlayer* sch_tip_player = nullptr;
    QPushButton* schedule_mode_btn = nullptr;
    QPushButton* schedule_settings_btn = nullptr;
    QAction* shortcuts_settings_action = nullptr;
    QSplitter* splitter = nullptr;
    QAction* style_action = nullptr;
    QAction* task_action = nullptr;
    QTableWidget* task_list = nullptr;
    QWidget* title_bar = nullptr;
    QLabel* title_label = nullptr;
    QPushButton* today_btn = nullptr;
    QMap<QString, QTimer*> tool_park_timers;
    QWidget* tools_bar = nullptr;
    QWidget* tools_left_bar = nullptr;
    QPushButton* tools_left_toggle_btn = nullptr;
    QList<QPushButton*> tools_tab_btns;
    QWidget* tools_tab_container = nullptr;
    QButtonGroup* tools_tab_group = nullptr;
    QPushButton* tools_toggle_btn = nullptr;
    QAction* tutorial_action = nullptr;
    QAction* update_action = nullptr;
    QComboBox* year_combo = nullptr;
    QPushButton* year_left_btn = nullptr;
    QPushButton* year_right_btn = nullptr;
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
    NotepadFeature* notepad = nullptr;
    int pin_wait_modal = 0;
    std::optional<QRect> pinned_rect;
    QString resize_edge;
    bool schedule_mode = false;
    bool task_dlg_open = false;
    TaskManager* task_manager = nullptr;
    int tool_park_ms = 0;
    int tools_cur_page = 0;
    bool tools_left_collapsed = false;
    bool tools_mode = false;
    bool user_minimized = false;
};

} // namespace brindle
