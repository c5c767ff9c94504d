#pragma once
// The fixed buy and sell rule of each indicator type (the "默认" template):
// crossings for MACD, KDJ, BBI and the two MA types, a turn inside the zone
// for RSI, WR, CCI and BIAS, a band crossing for BOLL. Element i of a list
// is judged from bars i-1 and i, so element 0 is always 0. An unknown type
// gives no signals.
#include <string>

#include "bt_core/series_primitives.h"

namespace brindle::bt {

struct SignalLists {
    Signals buy;
    Signals sell;
};

SignalLists compute_indicator(const std::string& name, const Series& close, const Series& high, const Series& low);

} // namespace brindle::bt
