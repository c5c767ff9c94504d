#pragma once
// The chart data of the strategy view and the comparison chart, composed
// apart from the canvas: the equity title and yield series, the yearly
// drawdown bars, and the bars of all grid variants sorted by annual return.
// Pure, no widgets.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "Calendar/core/json_io.h"

namespace brindle {

using BtSeries = std::vector<std::optional<double>>;

// Numbers of a list; other entries are missing points.
BtSeries bt_series_from_json(const Json& list);

// Texts of a list (dates, years), whatever form each entry is stored in.
QStringList bt_texts_from_json(const Json& list);

// "资金曲线（累计%+.2f%% 年化%+.2f%%）".
QString bt_equity_title(double total_return, double annual_return);

// Percent change of each equity value against the first one (a first value
// that is no number or zero counts as 1.0); entries that are no number give 0.
BtSeries bt_yield_series(const Json& equity);

struct BtBarEntry {
    QString name;
    std::optional<double> annual;
    std::optional<long long> trade;
    bool dd = false;
};

struct BtBarChartData {
    QStringList labels;
    BtSeries values;
    BtSeries line2;
    std::vector<BtBarEntry> meta;
};

// One bar per (year, drawdown) pair, in order.
BtBarChartData bt_drawdown_bars(const Json& yearly_dd);

// "网%s比%s" of a variant's grid width and ratio (whole or two decimals).
QString bt_variant_label(const Json& strategy);

// One bar per strategy, highest annual return first (stable), the trade
// counts as the second line. Throws std::invalid_argument for a figure
// that is not a number.
BtBarChartData bt_comparison_bars(const Json& strategies);

} // namespace brindle
