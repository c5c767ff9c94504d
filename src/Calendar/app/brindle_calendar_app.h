#pragma once
// The program's one main window and the hub every feature hangs on. Its
// method groups live in one source file per feature
// (brindle_calendar_app_<feature>.cpp); features that are parts of their own
// are reached through the ports of AppFeatures.
#include "Calendar/app/feature_ports.h"

#include <QMainWindow>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAudioOutput;
class QCloseEvent;
class QComboBox;
class QFrame;
class QLabel;
class QLayout;
class QMediaPlayer;
class QSplitter;
class QTableWidget;
class QTimer;

namespace brindle {

class CloudRateLimiter;
class Config;
class CustomFestivalManager;
class DeferQueue;
class GuardedThread;
class HolidayManager;
class ReminderManager;
class TaskManager;
class WindowConfig;

// Chooses Qt's ffmpeg media back end unless QT_MEDIA_BACKEND names one.
void _prefer_ffmpeg_media_backend();

class BrindleCalendarApp : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window in its fixed order; it stays hidden until shown.
    explicit BrindleCalendarApp(AppFeatures features = make_app_features());
    ~BrindleCalendarApp() override;

    AppFeatures& features() { return features_; }
    DeferQueue& defer_queue() { return *defer_queue_; }

    // Keyed deferral (see DeferQueue::_defer).
    void _defer(double ms, std::function<void()> fn, const QString& key = QString());

    // --- construction (brindle_calendar_app.cpp) ---
    void set_window_icon();

    // --- the window frame (brindle_calendar_app_frame.cpp) ---
    void setup_ui();

    // --- media thread (brindle_calendar_app_media.cpp) ---
    void _create_media_thread();
    void _create_media_players();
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
    bool _closing = false;
    std::unique_ptr<Config> config;
    std::unique_ptr<WindowConfig> window_config;
    std::unique_ptr<TaskManager> task_manager;
    std::unique_ptr<ReminderManager> reminder_manager;
    std::unique_ptr<CustomFestivalManager> festival_manager;
    std::unique_ptr<HolidayManager> holiday_manager;
    bool _need_holiday = false;
    std::unique_ptr<CloudRateLimiter> _cloud_guard;  // none when it could not be made
    int current_year = 0;
    int current_month = 0;
    QList<QWidget*> calendar_cells;
    QList<QLayout*> cell_layouts;
    bool _schedule_mode = false;
    bool _schedule_running = false;
    bool _schedule_engine = false;  // the timetable engine exists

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

    GuardedThread* _media_thread = nullptr;
    QMediaPlayer* player = nullptr;
    QAudioOutput* _audio_output = nullptr;
    bool is_music_playing = false;
    QMediaPlayer* _sch_player = nullptr;
    QAudioOutput* _sch_audio = nullptr;
    QMediaPlayer* _sch_tip_player = nullptr;
    QAudioOutput* _sch_tip_audio = nullptr;

    QSet<QString> reminded_today;
    QSet<QString> _task_reminded_check;
    int countdown_remaining_seconds = 0;
    QTimer* countdown_timer = nullptr;
    bool countdown_running = false;
    QFrame* edge_highlight = nullptr;

    // Widgets of the frame that other parts use.
    QWidget* title_bar = nullptr;
    QSplitter* splitter = nullptr;
    QWidget* right_widget = nullptr;
    QWidget* reminder_container = nullptr;
    QTableWidget* reminder_table = nullptr;
    QComboBox* year_combo = nullptr;
    QComboBox* month_combo = nullptr;
    QLabel* status_label = nullptr;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool _window_locked() const;

    AppFeatures features_;
    DeferQueue* defer_queue_ = nullptr;
};

} // namespace brindle
