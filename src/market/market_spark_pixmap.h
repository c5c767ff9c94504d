#pragma once
// The sparkline of a watch-list row, painted at the primary screen's pixel
// ratio.
#include <QColor>
#include <QPixmap>

#include "market/market_net_worker.h"

namespace brindle {

// A sparkline of `sp` in `w` x `h` logical pixels at the primary screen's
// pixel ratio: 2 pixels free at each edge, a 1-pixel line in `up` when the
// last price is at or above the previous close (else the first price), in
// `down` otherwise; the previous close lies inside the vertical range and a
// flat series runs at mid height. No points: a null pixmap.
QPixmap market_make_spark(const SparkEntry& sp, const QColor& up, const QColor& down, int w = 100, int h = 28);
// The primary screen's device pixel ratio, never below 1.
double market_dpr();

} // namespace brindle
