#include "Calendar/backtest/bt_compact_strategies.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace brindle;

namespace {

bt::GridTrade trade(const std::string& code, std::int64_t day, const std::string& dir, double price,
                    std::optional<std::int64_t> bar_date, bool with_snapshot)
{
    bt::GridTrade t;
    t.gi = static_cast<int>(day % 7);
    t.code = code;
    t.entry = {day, 3, dir, price, 200, price * 200, 0.5, 400};
    t.dt = {bar_date, day};
    if (with_snapshot)
        t.snapshot = bt::TradeSnapshot{1000.0 - price, 2000.0 + price, 0.25};
    return t;
}

bt::GridStrategy strategy_of(std::vector<std::vector<bt::GridTrade>> per_code, std::vector<bt::GridTradePlace> combined)
{
    bt::GridStrategy s;
    for (std::size_t c = 0; c < per_code.size(); ++c) {
        bt::GridPerStock stock;
        stock.code = per_code[c].empty() ? "000000" : per_code[c].front().code;
        stock.chart_bars = std::make_shared<const bt::BarList>();
        stock.trades.assign(per_code[c].begin(), per_code[c].end());
        s.per_stock.push_back(std::move(stock));
    }
    s.combined.assign(combined.begin(), combined.end());
    s.dates = {20250102, 20250103};
    s.equity = {1000.0, 1010.5};
    s.cash_series = {500.0, 400.0};
    s.cum_return = {0.0, 1.05};
    s.total_return = 1.05;
    s.yearly_dd = {{2025, 0.5}};
    s.final_cash = 400.0;
    s.params = std::make_shared<const bt::GridVariant>(bt::make_grid_variant(1.0, 5.0, "等比模式"));
    s.gran = "1m";
    return s;
}

} // namespace

// Every strategy comes back as the engine's own record would be written:
// trades with and without a bar date or a snapshot, directions of any text,
// codes without trades, the combined order interleaving the codes.
TEST(BtCompactStrategies, RecordsAreThoseOfTheEngineStrategies)
{
    const bt::GridTrade a1 = trade("600000", 20250102, "B", 10.5, 202501020931, true);
    const bt::GridTrade a2 = trade("600000", 20250103, "S", 10.9, std::nullopt, true);
    const bt::GridTrade b1 = trade("000001", 20250102, "B", 7.25, 202501020935, false);
    const bt::GridTrade b2 = trade("000001", 20250104, "卖出", 7.0, 5, true);
    std::vector<bt::GridStrategy> strategies;
    strategies.push_back(strategy_of({{a1, a2}, {b1, b2}}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
    strategies.push_back(strategy_of({{b1}, {a2, a1}}, {{1, 0}, {0, 0}, {1, 1}}));
    strategies.push_back(strategy_of({{a1}, {}}, {{0, 0}}));
    strategies.push_back(strategy_of({}, {}));
    std::vector<nlohmann::ordered_json> expected;
    for (const bt::GridStrategy& s : strategies)
        expected.push_back(bt::grid_strategy_to_json(s, false));

    const BtCompactStrategies compact(std::move(strategies));
    ASSERT_EQ(compact.size(), expected.size());
    for (std::size_t row = 0; row < expected.size(); ++row)
        EXPECT_EQ(compact.record(row), expected[row]) << "row " << row;
    EXPECT_EQ(compact.rank_records().size(), expected.size());
    EXPECT_THROW(compact.record(expected.size()), std::out_of_range);
}
