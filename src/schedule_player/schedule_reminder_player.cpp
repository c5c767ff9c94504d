#include "schedule_player/schedule_reminder_player.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/safe_slot.h"
#include "platform/byte_paths.h"
#include "platform/fs_name_codec.h"
#include "schedule_mode/media_duration.h"
#include "schedule_player/schedule_backend.h"

#include <QDir>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace brindle::schedule_player {

ScheduleReminderPlayer::ScheduleReminderPlayer(ScheduleBackend* backend, QString music_folder, QObject* parent)
    : QObject(parent), backend_(backend), music_folder_(std::move(music_folder))
{
}

QString ScheduleReminderPlayer::music_path(const QString& name) const
{
    // An absolute name stands for itself, as path joining does.
    const QString path = QDir(music_folder_).filePath(name);
    return path_is_file(path) ? path : QString();
}

void ScheduleReminderPlayer::_schedule_play_reminder_main(const QString& filename, int seconds, const QString& pre_ring)
{
    if (filename.isEmpty() || !backend_)
        return;
    try {
        const QString ring = pre_ring.isEmpty() ? QString() : music_path(pre_ring);
        if (ring.isEmpty()) {
            _schedule_play_reminder_now(filename, seconds);
            return;
        }
        _schedule_stop_reminder_timer();
        pending_ = std::make_pair(filename, std::max(0, seconds));
        emit backend_->sig_tip_source(fs_local_file_url(ring));
        emit backend_->sig_tip_play();
        int ring_sec = RING_LENGTH_UNKNOWN_SEC;
        const double length = schedule_mode::media_duration_sec(ring);
        if (length > 0)
            ring_sec = std::max(1, static_cast<int>(std::floor(length)) + 1);
        start_timer(ring_timer_, ring_sec, &ScheduleReminderPlayer::_schedule_ring_done,
                    "ScheduleReminderPlayer._schedule_ring_done", "schedule_ring_timer");
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("ScheduleReminderPlayer._schedule_play_reminder_main"));
    }
}

void ScheduleReminderPlayer::_schedule_play_reminder_now(const QString& filename, int seconds)
{
    if (!backend_ || filename.isEmpty())
        return;
    try {
        const QString path = music_path(filename);
        if (path.isEmpty())
            return;
        _schedule_stop_reminder_timer();
        // This request wins over a ring still waiting for its reminder.
        pending_.reset();
        emit backend_->sig_tip_source(fs_local_file_url(path));
        emit backend_->sig_tip_play();
        if (seconds > 0)
            start_timer(tip_timer_, seconds, &ScheduleReminderPlayer::_schedule_stop_reminder_timer,
                        "ScheduleReminderPlayer._schedule_stop_reminder_timer", "schedule_reminder_timer");
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("ScheduleReminderPlayer._schedule_play_reminder_now"));
    }
}

void ScheduleReminderPlayer::start_timer(QTimer*& timer, int sec, void (ScheduleReminderPlayer::*done)(),
                                         const char* slot_name, const char* log_key)
{
    try {
        // Made once and kept; later uses only restart it.
        if (!timer) {
            timer = new QTimer(this);
            timer->setSingleShot(true);
            connect(timer, &QTimer::timeout, this,
                    safe_slot(QString::fromLatin1(slot_name), [this, done] { (this->*done)(); }));
        }
        timer->start(std::max(1, sec) * 1000);
    } catch (...) {
        _log_exc(QString::fromLatin1(log_key));
    }
}

void ScheduleReminderPlayer::_schedule_ring_done()
{
    const std::optional<std::pair<QString, int>> pending = std::exchange(pending_, std::nullopt);
    if (pending)
        _schedule_play_reminder_now(pending->first, pending->second);
}

void ScheduleReminderPlayer::_schedule_stop_reminder_timer()
{
    for (QTimer* timer : {tip_timer_, ring_timer_})
        if (timer)
            timer->stop();
    if (backend_)
        emit backend_->sig_tip_stop();
}

void ScheduleReminderPlayer::shut_down()
{
    pending_.reset();
    _schedule_stop_reminder_timer();
}

std::optional<int> ScheduleReminderPlayer::ring_timer_ms() const
{
    if (ring_timer_ && ring_timer_->isActive())
        return ring_timer_->interval();
    return std::nullopt;
}

std::optional<int> ScheduleReminderPlayer::tip_timer_ms() const
{
    if (tip_timer_ && tip_timer_->isActive())
        return tip_timer_->interval();
    return std::nullopt;
}

} // namespace brindle::schedule_player

#include "moc_schedule_reminder_player.cpp"
