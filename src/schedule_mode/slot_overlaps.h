#pragma once
// Slots of one weekday that overlap, across rows and within a row, as one
// readable message per pair; nothing in the timetable is changed.
#include "schedule_mode/schedule_file.h"

#include <QStringList>

namespace brindle::schedule_mode {

QStringList find_overlaps(const ScheduleConfig& cfg);

} // namespace brindle::schedule_mode
