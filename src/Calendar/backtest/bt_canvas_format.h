#pragma once
// The texts and value ranges of the backtest chart canvas, apart from its
// painting: change percentages, share counts and lots, short axis dates and
// the padded value scale, the place of the floating read-out panel. Pure
// functions, no widgets.
#include <optional>
#include <utility>
#include <vector>

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace brindle::bt {
struct IndicatorDisplaySeries;
}

namespace brindle {

// A change ratio as "+2.31%" ("0.00%" within 1e-9 of zero); empty for none.
QString _fmt_pct(std::optional<double> updown);
// 1300 -> "1,300", 1234.5 -> "1,234.50"; inf and nan come back as text.
QString _fmt_shares(double v);
// Text input that does not read as a number comes back unchanged.
QString _fmt_shares(const QString& v);
// Lots of 100 shares: 1300 -> "13手", 1350 -> "13.50手", 99 -> "99股".
QString _fmt_lots(double v);
QString _fmt_lots(const QString& v);
// "2024-01-15", "20240115" and "202401150930" give "01-15"; any other text
// comes back unchanged.
QString _axis_date_label(const QString& d);
// The full date of the line chart's hover box: "2024-01-15" from any text
// whose digits (after dropping "-", " " and ":") start with YYYYMMDD; any
// other text comes back unchanged.
QString bt_hover_date_label(const QString& d);
// The data point nearest to widget x on a line chart of n points `step` px
// apart: halfway goes to the even index, held within 0 .. n - 1.
int bt_line_hover_index(int x, int plot_left, double step, int n);
// The value range widened by 0.08 of its span on both sides (equal ends
// first become lo .. lo + 1).
std::pair<double, double> _y_scale(double lo, double hi);
// The candle area and the indicator sub-pane of a plot: 0.28 of its height
// at the bottom, 6 px below the candles, when a pane is wanted and at least
// 70 px stay for the candles; otherwise the whole plot and no pane.
std::pair<QRect, std::optional<QRect>> bt_split_plot(const QRect& plot, bool wants_pane);
// The value range of the indicator sub-pane over the whole series (curves,
// histogram and reference levels), widened by 0.12 of its span; nullopt
// when the series holds no number.
std::optional<std::pair<double, double>> bt_indicator_range(const bt::IndicatorDisplaySeries& ind);
// Half-size of the trade marks for a candle slot `cw` px wide: 4 to 42.
double bt_mark_half(double cw);
// Horizontal distance between the marks of one side of one bar: marks all
// within 2 px of the first one's height spread side by side, others stack.
double bt_mark_spread(const std::vector<int>& heights, double mark_half, double body);
// Top-left corner of the read-out panel of measured size `panel`: 14 px
// right of and below the anchor, flipped to its left or above it where it
// would come within 4 px of the widget's right or bottom edge, then held
// inside the widget (at least 2 px from its left and top edges, which win
// in a widget too small for the panel). Without an anchor: 4 px inside
// the plot's top-left corner.
QPoint bt_info_panel_origin(std::optional<QPoint> anchor, QPoint plot_top_left, QSize panel, QSize widget);
// To the nearest integer, halves to the even neighbour: the rounding of
// every formatter here.
double bt_round_half_even(double v);

} // namespace brindle
