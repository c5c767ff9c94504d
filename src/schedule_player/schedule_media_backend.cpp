#include "schedule_player/schedule_media_backend.h"

namespace brindle::schedule_player {

void ScheduleMediaBackend::play_reminder(const QString&, int, const QString&) { }
void ScheduleMediaBackend::play_course(const QString&, int, bool) { }
void ScheduleMediaBackend::stop_course() { }
void ScheduleMediaBackend::clear_finished() { }
void ScheduleMediaBackend::on_progress(int, const QString&, int, int) { }
void ScheduleMediaBackend::on_status(const QString&) { }
void ScheduleMediaBackend::on_config_changed(const ScheduleRowChange&) { }

std::optional<SchedulePollReport> ScheduleMediaBackend::poll()
{
    throw MissingBackendOperation("the media backend offers no poll");
}

bool ScheduleMediaBackend::ext_started() const
{
    return true;
}

} // namespace brindle::schedule_player
