#pragma once
// The trading-session clock (09:30-11:30 and 13:00-15:00) and the roll-up
// of minute bars into daily bars. Pure functions.
#include <optional>

#include "bt_core/bar_record.h"

namespace brindle::bt {

// Minutes elapsed in the sessions for a minute of the day (hour * 60 +
// minute): 570..690 -> 0..120, 780 and 781 -> 121, ..., 900 -> 240;
// nullopt outside the sessions.
std::optional<int> _trading_elapsed(int minute_of_day);
// The inverse: <= 120 -> 570 + e (no lower bound); above, capped at 240,
// -> 780 + (e - 120).
int _elapsed_to_minute_of_day(int elapsed);

// One daily bar per trading day (the first 8 digits of the date), days in
// order of first appearance: date, open of the first bar, highest high,
// lowest low, close of the last bar, summed volume (absent counts 0).
// Throws BarDataError for a bar without date, high or low, or a first bar
// without open.
BarList _agg_minutes_to_daily(const BarList& rows, const std::string& code = {});

// The trading day of a bar: the first 8 digits of its date.
std::int64_t bar_day(std::int64_t date);

} // namespace brindle::bt
