#pragma once
// One-minute bars of one code merged into 5-, 15-, 30- or 60-minute bars
// aligned to the trading sessions: each bar covers N elapsed trading
// minutes and is stamped YYYYMMDDHHMM00 at the end of its stretch (09:30
// joins the first bar, 13:00 and 13:01 the first afternoon bar). Bars whose
// date has fewer than 14 digits or lies outside the sessions are skipped.
#include <string>

#include "bt_core/bar_record.h"

namespace brindle::bt {

// The very same list for "1m" or no bars. Throws std::invalid_argument for
// a frequency whose number is not a whole number above 0, and BarDataError
// for a bucket without high, low or open.
SharedBars _merge_minutes_to_period(const SharedBars& minute_data, const std::string& frequency,
                                    const std::string& code = {});

} // namespace brindle::bt
