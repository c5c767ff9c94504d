#pragma once
// Minute prices brought onto the (adjusted) daily price level, day by day:
// where a day's daily close and its last minute close differ by more than
// 0.2 %, that day's minute open, high, low, close and pre_close are scaled
// by their ratio (3 places). Bars handed in are never changed: a code with
// a scaled day gets a new list, the others keep theirs.
#include <string>
#include <utility>
#include <vector>

#include "bt_core/bar_record.h"

namespace brindle::bt {

// Bars by code, in the run's code order.
using CodeBars = std::vector<std::pair<std::string, SharedBars>>;

// The bars of `code`, or null.
SharedBars bars_of(const CodeBars& bars, const std::string& code);

void _align_minute_to_daily(CodeBars& stock_bars, const CodeBars& daily_bars);

} // namespace brindle::bt
