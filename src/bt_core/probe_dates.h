#pragma once
// Date helpers of the grid engine's granularity probe.
#include <cstdint>
#include <string>

#include "bt_core/bar_record.h"

namespace brindle::bt {

// The decimal digits of a date text.
std::string _date_digits(const std::string& value);
// The first eight digits as a number (fewer give a smaller number); 0 for
// an empty text or one without digits.
std::int64_t _window_day_int(const std::string& value);
// Whether one of the first twelve bars carries a time of day (a date of 12
// digits or more).
bool _has_minute_stamps(const BarList& bars);

} // namespace brindle::bt
