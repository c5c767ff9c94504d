#pragma once
// The main window's side of the playback engine's media contract. The engine
// calls it from its own thread; every action only emits a signal, which the
// backend's home (GUI) thread receives queued, and poll/ext_started read a
// small record under the backend's lock that the GUI thread keeps current.
// Course start and stop run on the GUI thread: they drive the built-in course
// player through queued signals (stop, source, seek, play, in that order) or
// start the user's player program as a child process with the course path as
// its one argument, and confirm that program's start by its CPU time or, at
// the latest, 30 s after the launch on the injected monotonic clock.
// The lock is never held while a signal is emitted or a process is started
// or killed; the backend never calls into the engine.
//
// A course the built-in player cannot play counts as ended (poll reports it
// finished), so the engine goes on as after any end of a file; the backend
// tells why (sig_course_failed), and every progress report of that file
// afterwards comes with the reason (sig_course_unplayable).
#include "platform/child_process.h"
#include "schedule_player/schedule_media_backend.h"
#include "schedule_mode/schedule_file.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>

namespace brindle::schedule_player {

class MediaPlayerPort;

struct ScheduleBackendOptions {
    std::function<double()> monotonic;        // seconds; default: the steady clock
    std::function<double(pid_t)> cpu_seconds; // default: process_cpu_seconds
};

inline constexpr double EXT_CPU_RISE_SEC = 0.05;
inline constexpr double EXT_CONFIRM_AFTER_SEC = 30.0;

class ScheduleBackend : public QObject, public ScheduleMediaBackend {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScheduleBackend)
public:
    explicit ScheduleBackend(ScheduleBackendOptions options = {});
    ~ScheduleBackend() override;

    // Engine thread.
    void play_reminder(const QString& filename, int seconds, const QString& pre_ring) override;
    void play_course(const QString& path, int start_sec, bool is_video) override;
    void stop_course() override;
    void clear_finished() override;
    void on_progress(int row_idx, const QString& file_rel, int pos, int duration) override;
    void on_status(const QString& text) override;
    void on_config_changed(const ScheduleRowChange& change) override;
    std::optional<SchedulePollReport> poll() override;
    bool ext_started() const override;

    // GUI thread. Takes the player programs ("audio_player",
    // "video_player"); a value that names no regular file means none.
    void reload(const schedule_mode::ScheduleConfig& cfg);
    // Closes what played and opens `path`; returns the launch failure text
    // when a configured player program could not start (the file then plays
    // on the built-in player), else the empty text.
    QString open_course(const QString& path, int start_sec, bool is_video);
    void close_course();
    // Kills and reaps the player program, if one runs, and forgets it.
    void _close_proc();
    // Connects the course player (stop, source, seek, play and its position
    // and duration notifications) and the reminder player (stop, source,
    // play). Both live on another thread, so every call is queued.
    void attach_players(MediaPlayerPort* course, MediaPlayerPort* tip);

    QString mode() const;
    pid_t player_pid() const; // 0: none

signals:
    void sig_play_course(const QString& path, int start_sec, bool is_video);
    void sig_stop_course();
    void sig_play_reminder(const QString& filename, int seconds, const QString& pre_ring);
    void sig_status(const QString& text);
    void sig_progress(int row_idx, const QString& file_rel, int pos, int duration);
    void sig_config_changed(const brindle::schedule_player::ScheduleRowChange& change);
    void sig_source(const QUrl& url);
    void sig_seek(qint64 ms);
    void sig_play_internal();
    void sig_stop_internal();
    void sig_tip_source(const QUrl& url);
    void sig_tip_play();
    void sig_tip_stop();
    // The built-in players found a file unplayable (GUI thread).
    void sig_course_failed(const QString& path, const QString& reason);
    void sig_tip_failed(const QString& path, const QString& reason);
    // Follows sig_progress when the file reported is one that could not play.
    void sig_course_unplayable(int row_idx, const QString& reason);

public slots:
    void _on_sched_position(qint64 ms);
    void _on_sched_duration(qint64 ms);
    void _on_sched_failed(const QUrl& url, const QString& reason);

private:
    double now_mono() const;

    ScheduleBackendOptions options_;
    mutable std::recursive_mutex lock_;
    std::shared_ptr<ChildProcess> proc_;
    QString mode_ = QStringLiteral("idle");
    bool finished_ = false;
    int position_ = -1;
    int duration_ = 0;
    QString audio_player_;
    QString video_player_;
    bool ext_started_ = true;
    double ext_cpu_base_ = 0.0;
    double ext_t0_ = 0.0;
    QString played_path_; // the engine's last play_course
    QString failed_path_; // the course the built-in player could not play
    QString failed_reason_;
    QUrl course_url_;     // GUI thread: what the built-in player was given,
    QString course_path_; // and the course's path
};

} // namespace brindle::schedule_player

Q_DECLARE_METATYPE(brindle::schedule_player::ScheduleRowChange)
