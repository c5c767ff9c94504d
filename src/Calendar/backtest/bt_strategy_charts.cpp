#include "Calendar/backtest/bt_strategy_charts.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "Calendar/backtest/bt_record_values.h"
#include "Calendar/backtest/bt_result_text.h"
#include "Calendar/core/json_values.h"

namespace brindle {

BtSeries bt_series_from_json(const Json& list)
{
    BtSeries out;
    if (!list.is_array())
        return out;
    out.reserve(list.size());
    for (const Json& v : list)
        out.push_back(v.is_number() ? std::optional<double>(v.get<double>()) : std::nullopt);
    return out;
}

QStringList bt_texts_from_json(const Json& list)
{
    QStringList out;
    if (!list.is_array())
        return out;
    out.reserve(static_cast<int>(list.size()));
    for (const Json& v : list)
        out << bt_value_text(v);
    return out;
}

QString bt_equity_title(double total_return, double annual_return)
{
    return QStringLiteral("资金曲线（累计%1% 年化%2%）")
        .arg(bt_signed_text(total_return), bt_signed_text(annual_return));
}

BtSeries bt_yield_series(const Json& equity)
{
    BtSeries out;
    if (!equity.is_array())
        return out;
    double base = 1.0;
    if (!equity.empty() && equity[0].is_number() && equity[0].get<double>() != 0.0)
        base = equity[0].get<double>();
    out.reserve(equity.size());
    for (const Json& v : equity)
        out.push_back(v.is_number() ? (v.get<double>() - base) / base * 100.0 : 0.0);
    return out;
}

BtBarChartData bt_drawdown_bars(const Json& yearly_dd)
{
    BtBarChartData out;
    if (!yearly_dd.is_array())
        return out;
    for (const Json& pair : yearly_dd) {
        const QString year = bt_value_text(bt_element(pair, 0));
        const Json& dd = bt_element(pair, 1);
        const std::optional<double> value = dd.is_number() ? std::optional<double>(dd.get<double>()) : std::nullopt;
        out.labels << year;
        out.values.push_back(value);
        out.meta.push_back({year, value, std::nullopt, true});
    }
    return out;
}

QString bt_variant_label(const Json& strategy)
{
    const Json& params = bt_member(strategy, "params");
    double grid_w = 0.0;
    double ratio = 0.0;
    const auto read = [](const Json& v) -> std::optional<double> {
        if (!json_truthy(v))
            return 0.0;
        return bt_to_double(v);
    };
    const std::optional<double> g = read(bt_member(params, "grid_w"));
    const std::optional<double> r = read(bt_member(params, "ratio"));
    if (g && r && std::isfinite(*g) && std::isfinite(*r)) {
        grid_w = *g;
        ratio = *r;
    }
    return QStringLiteral("网%1比%2").arg(bt_whole_text(grid_w), bt_whole_text(ratio));
}

BtBarChartData bt_comparison_bars(const Json& strategies)
{
    BtBarChartData out;
    if (!strategies.is_array() || strategies.empty())
        return out;
    struct Entry {
        const Json* record;
        double annual;
        double trades;
    };
    std::vector<Entry> entries;
    for (const Json& s : strategies)
        entries.push_back({&s, bt_figure(s, "annual_return"), bt_figure(s, "trade_count")});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.annual > b.annual; });
    for (const Entry& e : entries) {
        const QString label = bt_variant_label(*e.record);
        const long long trades = static_cast<long long>(std::trunc(e.trades));
        out.labels << label;
        out.values.push_back(e.annual);
        out.line2.push_back(e.trades);
        out.meta.push_back({label, e.annual, trades, false});
    }
    return out;
}

} // namespace brindle
