#pragma once
// Reminder sounds of the timetable on the backend's reminder (tip) player,
// on the GUI thread: an optional pre-ring first, the reminder when a
// single-shot timer set to the ring's own length runs out, and a second
// timer that stops a reminder after its given length. Ring and reminder share
// the one player, so they never sound together, and the newest playable
// request always wins: it stops both timers and the player before it starts.
// The course player is never touched.
#include <QObject>
#include <QString>

#include <optional>
#include <utility>

class QTimer;

namespace brindle::schedule_player {

class ScheduleBackend;

inline constexpr int RING_LENGTH_UNKNOWN_SEC = 3;

class ScheduleReminderPlayer : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScheduleReminderPlayer)
public:
    // `music_folder`: where reminder and ring names are looked up.
    ScheduleReminderPlayer(ScheduleBackend* backend, QString music_folder, QObject* parent = nullptr);

    void _schedule_play_reminder_main(const QString& filename, int seconds, const QString& pre_ring);
    void _schedule_play_reminder_now(const QString& filename, int seconds);
    void _schedule_ring_done();
    // Stops both timers and the tip player; a pending reminder stays but can
    // no longer start (the next ring replaces it).
    void _schedule_stop_reminder_timer();
    // At the window's close: also drops the pending reminder.
    void shut_down();

    // Interval of a running timer in ms, or none (for the status and tests).
    std::optional<int> ring_timer_ms() const;
    std::optional<int> tip_timer_ms() const;
    std::optional<std::pair<QString, int>> pending_reminder() const { return pending_; }

private:
    QString music_path(const QString& name) const;
    void start_timer(QTimer*& timer, int sec, void (ScheduleReminderPlayer::*done)(), const char* slot_name,
                     const char* log_key);

    ScheduleBackend* backend_;
    QString music_folder_;
    QTimer* ring_timer_ = nullptr;
    QTimer* tip_timer_ = nullptr;
    std::optional<std::pair<QString, int>> pending_;
};

} // namespace brindle::schedule_player
