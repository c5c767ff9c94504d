#pragma once
// The main window's side of timetable playback: it owns the media backend,
// the playback engine and the reminder player, turns the backend's queued
// signals into course starts and stops, reminders, status texts and updates
// of the settings window, and switches the engine on and off. Everything
// here runs on the GUI thread; the engine thread reaches it only through the
// backend's queued signals. The settings window is reached through a small
// view port, absent until that window exists.
#include "Calendar/app/feature_ports.h"
#include "Calendar/app/timetable_window_host.h"
#include "Calendar/core/json_values.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace brindle::schedule_player {
class ScheduleBackend;
class ScheduleEngine;
class ScheduleReminderPlayer;
struct ScheduleRowChange;
} // namespace brindle::schedule_player

namespace brindle {

// What the timetable settings window offers the engine's reports.
class ScheduleSettingsView {
public:
    virtual ~ScheduleSettingsView() = default;
    // Raises a window still shown or builds a new one.
    virtual void open() = 0;
    virtual void show_progress(int row, const QString& file_rel, int pos, int duration) = 0;
    // The row's file reported last cannot be played.
    virtual void show_unplayable(int row, const QString& reason) = 0;
    // Every course file found unplayable in this run (full path → why).
    virtual void show_unplayable_files(const QHash<QString, QString>& files) = 0;
    // Merges a saved resume point into the window's own configuration.
    virtual void merge_row_change(const schedule_player::ScheduleRowChange& change) = 0;
};

class AppTimetable final : public QObject, public TimetablePort {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppTimetable)
public:
    explicit AppTimetable(TimetableWindowHost& host);
    ~AppTimetable() override;

    bool present() const override { return true; }
    bool load_running() override;
    bool create_engine() override;
    void autostart() override;
    void stop_engine(double timeout_s) override;
    void stop_course_main() override;
    void stop_reminder_timer() override;
    void attach_players(DeferredMediaPlayer* course, DeferredMediaPlayer* tip) override;
    bool open_settings() override;

    // Hands `cfg` (none: schedule.json) to backend and engine, then starts
    // (asking for an immediate start first when `manual`) or stops playback.
    // True when a new engine thread started.
    bool _schedule_engine_set_running(bool running, const std::optional<Json>& cfg = std::nullopt, bool manual = false);
    bool _schedule_switch_track(const Json& row, const QString& file_rel, bool set_start = false);
    void _schedule_engine_reload(const Json& cfg);

    void _schedule_play_course_main(const QString& path, int start_sec, bool is_video);
    void _schedule_stop_course_main();
    void _schedule_status_main(const QString& text);
    void _schedule_progress_main(int row, const QString& file_rel, int pos, int duration);
    void _schedule_config_changed_main(const schedule_player::ScheduleRowChange& change);
    // A course or a reminder the built-in players could not play.
    void _schedule_course_failed_main(const QString& path, const QString& reason);
    void _schedule_tip_failed_main(const QString& path, const QString& reason);
    void _schedule_unplayable_main(int row, const QString& reason);

    void set_settings_view(std::unique_ptr<ScheduleSettingsView> view);
    ScheduleSettingsView* settings_view() const { return settings_.get(); }
    schedule_player::ScheduleBackend* backend() const { return backend_.get(); }
    schedule_player::ScheduleEngine* engine() const { return engine_.get(); }
    schedule_player::ScheduleReminderPlayer* reminders() const { return reminders_; }
    // Course files the players could not play, until each is started again.
    const QHash<QString, QString>& unplayable_files() const { return unplayable_files_; }

private:
    void _show_unplayable_files();

    TimetableWindowHost& host_;
    std::shared_ptr<schedule_player::ScheduleBackend> backend_;
    std::shared_ptr<schedule_player::ScheduleEngine> engine_;
    schedule_player::ScheduleReminderPlayer* reminders_ = nullptr;
    std::unique_ptr<ScheduleSettingsView> settings_;
    QHash<QString, QString> unplayable_files_;
};

} // namespace brindle
