#pragma once
// Paints one trading day of the popup chart into a new pixmap: grid,
// dashed pre-close line, three price labels, candles, the trade marks with
// labels that keep clear of one another, three time labels and, under the
// pointer, the crosshair with its price tag and read-out box. Margins
// 56/56/16/30; the price range covers the visible bars, the pre-close and
// every trade price, padded by 5 %. QtGui only; repainted on every pointer
// move, so one pass over the visible bars and their trades.
#include <QPixmap>

#include <optional>

#include "Calendar/backtest/minute_chart_view.h"

namespace brindle {

struct MinuteChartPicture {
    QPixmap pixmap;
    KlLayout layout;
};

// nullopt without bars, for a plot of 20 px or less either way, or without
// any numeric price.
std::optional<MinuteChartPicture> paint_minute_chart(const MinuteChartState& state, int width, int height);

// "HH:MM" of a date with at least 12 digits, else the date text itself.
QString minute_time_label(const bt::BarRecord& bar);
// 1200 -> "  1,200股"; nothing for 0 or no shares.
QString minute_shares_suffix(std::optional<double> shares);

} // namespace brindle
