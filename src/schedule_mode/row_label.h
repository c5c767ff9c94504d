#pragma once
// A row's name as the timetable shows it: without surrounding white space
// (the ideographic space included); empty when the name is no text.
#include "Calendar/core/json_io.h"

#include <QString>

namespace brindle::schedule_mode {

QString trimmed_row_name(const Json& row);

// The day list of a row for weekday 0 … 6; null when there is none.
const Json& row_day_slots(const Json& row, int weekday);

} // namespace brindle::schedule_mode
