#include "bt_core/backtest_result.h"

#include <nlohmann/json.hpp>

namespace brindle::bt {

BacktestResult::BacktestResult(const nlohmann::ordered_json& record, std::vector<GridStrategy> strategies)
    : record_(std::make_shared<const nlohmann::ordered_json>(record)), strategies_(std::move(strategies))
{
}

nlohmann::ordered_json BacktestResult::to_json(bool with_bars) const
{
    nlohmann::ordered_json out = *record_;
    if (out.contains("strategies")) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const GridStrategy& strategy : strategies_)
            list.push_back(grid_strategy_to_json(strategy, with_bars));
        out["strategies"] = std::move(list);
    }
    return out;
}

} // namespace brindle::bt
