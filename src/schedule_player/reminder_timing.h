#pragma once
// How long a slot's start reminder keeps the course waiting, and what a slot
// entry would open. Durations come through the caller's probe.
#include "schedule_player/course_playlist.h"

namespace brindle::schedule_player {

inline constexpr int REMINDER_GAP_SEC = 5;
inline constexpr int DEFAULT_REMINDER_SEC = 60;

// The configured reminder length, 0 … 3600; 0 plays the whole file.
int reminder_seconds(const Json& cfg);

// Milliseconds from the reminder's start to the course's start: the ring,
// the reminder as far as it really plays, and the gap. `music_folder` empty:
// no folder to read the sounds from.
long long course_delay_ms(const Json& cfg, bool has_reminder, const QString& reminder_name, const QString& music_folder,
                          const DurationFn& duration = schedule_mode::media_duration_sec);

// The file a slot entry opens at the start index, and its resume second.
QString probe_file(const QStringList& files, const ScheduleRow& row);
int probe_start_sec(const QStringList& files, const ScheduleRow& row,
                    const DurationFn& duration = schedule_mode::media_duration_sec);

} // namespace brindle::schedule_player
