#pragma once
// What the playback engine asks of the outside world: reminder sounds, one
// course file in a player, the player's state, and reports for the user
// interface. Every operation but poll has a do-nothing default, so a backend
// overrides only what it offers; the default poll throws, which the engine
// records as a failed poll. The engine calls from its own thread, so an
// implementation must not block: actions are queued to the GUI thread, poll
// and ext_started read state kept in memory.
#include <QString>
#include <optional>
#include <stdexcept>

namespace brindle::schedule_player {

// What a poll tells; positions and lengths in seconds.
struct SchedulePollReport {
    bool finished = false;          // the player reached the end of the file
    std::optional<double> position; // absent when the player cannot tell
    std::optional<double> duration; // absent or 0 when the player cannot tell
    std::optional<bool> ext_done;   // the external player program has exited
};

// A row's stored resume point as the engine saved it, for the user interface
// to merge into its own configuration.
struct ScheduleRowChange {
    int row = 0;
    QString course_dir;
    QString file;                      // relative, "/" separators
    QString pos;                       // "HH:MM"
    std::optional<QString> start_file; // set only when the user moved the start
};

// Thrown by the default poll: the backend cannot report anything.
class MissingBackendOperation : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class ScheduleMediaBackend {
public:
    virtual ~ScheduleMediaBackend() = default;

    // `filename` and `pre_ring` name files of the music folder (empty: none);
    // `seconds` 0 plays the whole reminder.
    virtual void play_reminder(const QString& filename, int seconds, const QString& pre_ring);
    // Closes a course still open, then opens `path` at `start_sec`.
    virtual void play_course(const QString& path, int start_sec, bool is_video);
    virtual void stop_course();
    virtual void clear_finished();
    virtual void on_progress(int row_idx, const QString& file_rel, int pos, int duration);
    virtual void on_status(const QString& text);
    virtual void on_config_changed(const ScheduleRowChange& change);
    // nullopt: nothing to report.
    virtual std::optional<SchedulePollReport> poll();
    // False only while an external player was asked to start but is not yet
    // seen playing.
    virtual bool ext_started() const;
};

} // namespace brindle::schedule_player
