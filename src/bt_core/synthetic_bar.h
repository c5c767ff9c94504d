#pragma once
// One bar of the synthetic random walk the data client falls back to. All
// randomness comes from the caller's generator: exactly eight uniform draws
// on [0, 1) per bar, so the same generator state gives the same bar.
#include <functional>
#include <string>

#include "bt_core/bar_record.h"

namespace brindle::bt {

using UniformDraw = std::function<double()>;

// `date_str` is YYYYMMDD or empty; then the first 8 characters of `ts` give
// the day. Throws std::invalid_argument when the day is no number.
BarRecord _synth_bar(const std::string& date_str, const std::string& ts, const UniformDraw& rnd, double prev_close);

} // namespace brindle::bt
