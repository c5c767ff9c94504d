#pragma once
// The averages, deviation and crossing detectors the indicators are built
// from. A series is one double per bar, oldest first; every result has one
// entry per input entry and defined start-up values (never a gap).
#include <vector>

namespace brindle::bt {

using Series = std::vector<double>;
using Signals = std::vector<int>;

// Seeded with the first value; k = 2 / (n + 1).
Series _ema(const Series& values, int n);
// Mean of the last n values by a running total; the mean so far before.
// Throws std::invalid_argument for n < 1.
Series _sma_series(const Series& values, int n);
// Population standard deviation of the last n values, each window summed
// afresh (compensated). Throws std::invalid_argument for n < 1.
Series _std_window(const Series& values, int n);
// 1 where a crosses b from below (a[i-1] <= b[i-1], a[i] > b[i]); element 0
// is 0. `b` must be as long as `a`.
Signals _cross_up(const Series& a, const Series& b);
Signals _cross_down(const Series& a, const Series& b);

} // namespace brindle::bt
