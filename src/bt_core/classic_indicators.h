#pragma once
// The eight classic indicators with their exact start-up values, no
// rounding. Note the argument orders: kdj(close, high, low) but
// wr/cci(high, low, close). No result holds NaN: flat windows and zero
// means give the stated neutral values.
#include "bt_core/series_primitives.h"

namespace brindle::bt {

struct MacdLines {
    Series dif, dea, hist; // hist = 2 * (dif - dea)
};
struct KdjLines {
    Series k, d, j;
};
struct BollLines {
    Series up, mid, lo;
};

MacdLines macd(const Series& close, int short_n = 12, int long_n = 26, int signal = 9);
// High and low may be shorter (or empty): the close stands in.
KdjLines kdj(const Series& close, const Series& high, const Series& low, int n = 9, int k1 = 3, int d1 = 3);
// 50.0 during the first n bars, then Wilder smoothing.
Series rsi(const Series& close, int n = 14);
BollLines boll(const Series& close, int n = 20, double k = 2.0);
Series wr(const Series& high, const Series& low, const Series& close, int n = 14);
// 0.015 times the mean absolute deviation of the typical price.
Series cci(const Series& high, const Series& low, const Series& close, int n = 14);
Series bias(const Series& close, int n = 6);
Series bbi(const Series& close, int n1 = 3, int n2 = 6, int n3 = 12, int n4 = 24);

} // namespace brindle::bt
