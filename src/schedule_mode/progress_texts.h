#pragma once
// The short texts the user sees of timetable data: clock texts, the play
// progress column with its tooltip, and the calendar cell of a weekday.
#include "schedule_mode/schedule_file.h"

#include <QString>

namespace brindle::schedule_mode {

// MM:SS below an hour, HH:MM:SS from one hour on; non-numbers count as 0.
QString format_clock(const Json& sec);
QString progress_text(const QString& file_rel, const Json& elapsed_sec, const Json& duration_sec = Json(0));
QString _progress_text(const Json& pr);
QString _progress_tip(const Json& pr);

// "name start-end" lines of the named rows' slots of `weekday` (0 = Monday),
// ordered by start minute, then name.
QString cell_text_for_date(const ScheduleConfig& cfg, int weekday);

} // namespace brindle::schedule_mode
