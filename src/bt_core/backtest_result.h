#pragma once
// What a backtest run answers: the run-level record (type, codes, timings,
// or an error or stop record) and, for a grid run, its strategies ranked by
// total return. The indicator result is one record without strategies.
#include <memory>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "bt_core/grid_records.h"

namespace brindle::bt {

class BacktestResult {
public:
    // `record` holds every run-level key in its order; a grid record that
    // carries strategies has "strategies" as an empty placeholder list.
    explicit BacktestResult(const nlohmann::ordered_json& record, std::vector<GridStrategy> strategies = {});

    const nlohmann::ordered_json& record() const { return *record_; }
    const std::vector<GridStrategy>& strategies() const { return strategies_; }
    // Moves the strategies out; the result keeps its record only.
    std::vector<GridStrategy> take_strategies() { return std::move(strategies_); }
    // The whole result as the page reads it, strategies in place; see
    // grid_strategy_to_json for `with_bars`.
    nlohmann::ordered_json to_json(bool with_bars = true) const;

private:
    std::shared_ptr<const nlohmann::ordered_json> record_;
    std::vector<GridStrategy> strategies_;
};

} // namespace brindle::bt
