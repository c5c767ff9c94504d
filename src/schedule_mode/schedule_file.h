#pragma once
// The timetable file schedule.json: folders, the default records, the
// normalisation applied to everything read or written, and the reminder clamp.
// A ScheduleConfig and its rows are ordered JSON values kept as stored.
#include "Calendar/core/json_io.h"

#include <QString>

namespace brindle::schedule_mode {

using ScheduleConfig = Json;
using ScheduleRow = Json;

QString data_dir();
QString config_path();
QString music_dir(); // not created here

ScheduleRow new_row();
ScheduleConfig default_config();

// Any decoded value to a whole configuration in the fixed member order.
// Throws std::runtime_error when rows, a row's weekdays, a day list or a
// progress record holds a non-empty value of the wrong kind.
ScheduleConfig _normalize(const Json& cfg);

// Any value to whole seconds 0 … MAX_REMINDER_SEC; unreadable values give
// DEFAULT_REMINDER_SEC.
int clamp_reminder_seconds(const Json& sec);

// null, false, 0, "", [] and {}.
bool json_is_empty(const Json& value);

} // namespace brindle::schedule_mode
