#include "bt_core/strategy_finalisation.h"

#include <map>
#include <optional>
#include <set>

#include <nlohmann/json.hpp>

#include "bt_core/exact_numbers.h"
#include "bt_core/performance_metrics.h"

namespace brindle::bt {

std::string month_label(const std::string& date)
{
    return date.substr(0, 4) + "-" + (date.size() > 4 ? date.substr(4, 2) : std::string());
}

nlohmann::ordered_json _finalize_strategy(const nlohmann::ordered_json& params, const nlohmann::ordered_json& per_stock,
                                          const std::vector<CodeEquity>& curves, double share)
{
    using Json = nlohmann::ordered_json;
    Json record = Json::object();
    record["params"] = params;
    if (curves.empty()) {
        record["per_stock"] = Json::array();
        record["total_return"] = 0.0;
        return record;
    }

    std::set<std::string> all_dates;
    std::vector<std::map<std::string, double>> by_date(curves.size());
    for (std::size_t k = 0; k < curves.size(); ++k) {
        const std::size_t n = std::min(curves[k].dates.size(), curves[k].equity.size());
        for (std::size_t i = 0; i < n; ++i) {
            all_dates.insert(curves[k].dates[i]);
            by_date[k].emplace(curves[k].dates[i], curves[k].equity[i]);
        }
    }
    std::vector<std::string> dates(all_dates.begin(), all_dates.end());
    std::vector<double> equity;
    std::vector<std::optional<double>> last(curves.size());
    for (const std::string& d : dates) {
        double row = 0.0;
        for (std::size_t k = 0; k < curves.size(); ++k) {
            const auto it = by_date[k].find(d);
            if (it != by_date[k].end())
                last[k] = it->second;
            row += it != by_date[k].end() ? it->second : last[k].value_or(share);
        }
        equity.push_back(round_half_even(row, 2));
    }

    Json trades = Json::array();
    for (const CodeEquity& curve : curves)
        for (const IndicatorTrade& t : curve.trades)
            trades.push_back(Json::array({t.index, t.date, curve.code, t.side, t.price, t.shares, t.amount, t.fee}));

    const std::vector<double> cum = _cum_return(equity);
    Json yearly = Json::array();
    for (const auto& [year, dd] : _annual_max_drawdown(dates, equity))
        yearly.push_back(Json::array({year, dd}));
    Json labels = Json::array();
    for (const std::string& d : dates)
        labels.push_back(month_label(d));

    record["per_stock"] = per_stock;
    record["trades"] = trades;
    record["dates"] = dates;
    record["equity"] = equity;
    record["total_return"] = cum.empty() ? 0.0 : round_half_even(cum.back(), 2);
    record["annual_return"] = _annualized(equity, 252);
    record["yearly_dd"] = yearly;
    record["cum_return"] = cum;
    record["labels"] = labels;
    return record;
}

} // namespace brindle::bt
