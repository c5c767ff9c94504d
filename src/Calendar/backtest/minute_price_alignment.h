#pragma once
// Fetched minute bars are mostly unadjusted while the engine's bars are
// forward-adjusted; on an ex-rights day the two differ by a constant factor
// and every trade mark would float off its candles. The factor is the median
// of the close ratios at common minutes (first 12 date digits, so 12- and
// 14-digit stamps of one minute meet), not the ratio at the last bar.
#include <QString>

#include <optional>

#include "bt_core/bar_record.h"

namespace brindle {

struct MinuteHoverState;

// engine close / fetched close at every common minute, median (the upper
// middle for an even count); nullopt without a common minute.
std::optional<double> _bt_align_factor(const bt::BarList& bars, const bt::BarList& reference);

// `bars` rescaled to the engine's level when the hover state is of the same
// stock and day and the factor lies outside 1 +- 0.002; else `bars` as given.
// Positive prices are multiplied and rounded to 3 places (ties to even).
bt::BarList _bt_align_fetched(const bt::BarList& bars, const QString& code, const QString& date8,
                              const MinuteHoverState* hover);

} // namespace brindle
