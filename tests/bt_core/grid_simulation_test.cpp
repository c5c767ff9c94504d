#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

#include <nlohmann/json.hpp>

#include "bt_core/grid_simulation.h"

namespace brindle::bt {
namespace {

BarRecord grid_bar(std::int64_t date, double o, double h, double l, double c, std::optional<double> pre = std::nullopt)
{
    BarRecord b;
    b.date = date;
    b.open = o;
    b.high = h;
    b.low = l;
    b.close = c;
    b.pre_close = pre;
    return b;
}

CodeBars grid_feed(std::initializer_list<std::pair<std::string, BarList>> codes)
{
    CodeBars out;
    for (const auto& [code, bars] : codes)
        out.emplace_back(code, std::make_shared<const BarList>(bars));
    return out;
}

GridParams grid_params(double capital, double init_pos, double grid_w, double ratio, double fee = 0.0)
{
    GridParams p;
    p.capital = capital;
    p.init_pos = init_pos;
    p.grid_w = grid_w;
    p.ratio = ratio;
    p.fee = fee;
    return p;
}

// Every recorded trade of a code as (dir, price, shares).
std::vector<std::tuple<std::string, double, long long>> grid_moves(const GridPerStock& stock)
{
    std::vector<std::tuple<std::string, double, long long>> out;
    for (const GridTrade& t : stock.trades)
        out.emplace_back(t.entry.dir, t.entry.price, t.entry.shares);
    return out;
}

using GridMoves = std::vector<std::tuple<std::string, double, long long>>;

TEST(GridSimulation, GapAndIntrabarSellsOfTheWorkedExample)
{
    // Built with 2000 shares at 10.0 and a unit of 300 (ratio 0.15).
    struct Case {
        BarRecord day2;
        GridMoves sells;
        double ref_after;
    };
    const Case cases[] = {
        {grid_bar(20250103, 10.85, 10.9, 10.8, 10.85), {{"S", 10.85, 1200}}, 10.85},
        {grid_bar(20250103, 10.05, 10.45, 10.0, 10.3), {{"S", 10.2, 300}, {"S", 10.404, 300}}, 10 * 1.02 * 1.02},
    };
    for (const Case& c : cases) {
        const CodeBars bars = grid_feed({{"600000", {grid_bar(20250102, 10.0, 10.0, 10.0, 10.0), c.day2}}});
        const GridTimeline timeline(bars);
        GridSimulation sim(timeline, grid_params(40000, 0.5, 2.0, 0.15));
        const GridRunOutcome outcome = sim.run(nullptr, nullptr);
        GridMoves made;
        for (const StockTradeEntry& w : outcome.stock_trades[0])
            made.emplace_back(w.dir, w.price, w.shares);
        GridMoves expected{{"B", 10.0, 2000}};
        expected.insert(expected.end(), c.sells.begin(), c.sells.end());
        EXPECT_EQ(made, expected);
        EXPECT_EQ(sim.state(0).ref, c.ref_after);
        EXPECT_EQ(sim.state(0).base_trade, 300);
    }
}

TEST(GridSimulation, ABarCrossingBothWaysSellsFirstAndTheCloseChoosesTheReference)
{
    // Built at 10.0 with 2000 shares, unit 300; the build day never sells.
    struct Case {
        double close;
        double ref_after;
    };
    for (const Case c : {Case{9.9, 10 * 0.98}, Case{10.1, 10 * 1.02}}) {
        const CodeBars bars =
            grid_feed({{"600000",
                        {grid_bar(202501020930, 10.0, 10.0, 10.0, 10.0), grid_bar(202501020931, 10.0, 10.3, 10.0, 10.3),
                         grid_bar(202501030930, 10.0, 10.25, 9.75, c.close)}}});
        const GridTimeline timeline(bars);
        GridSimulation sim(timeline, grid_params(40000, 0.5, 2.0, 0.15));
        const GridRunOutcome outcome = sim.run(nullptr, nullptr);
        GridMoves made;
        for (const StockTradeEntry& w : outcome.stock_trades[0])
            made.emplace_back(w.dir, w.price, w.shares);
        EXPECT_EQ(made, (GridMoves{{"B", 10.0, 2000}, {"S", 10.2, 300}, {"B", 9.8, 300}})) << c.close;
        EXPECT_EQ(sim.state(0).ref, c.ref_after) << c.close;
    }
}

TEST(GridSimulation, StartingBuildSizesToTheBudgetAndThePool)
{
    // Budget 250000 at 10.0 with fee 0.001: 250 lots when the pool pays
    // 250250, 249 lots when it holds exactly 250000.0.
    const CodeBars bars = grid_feed({{"600000", {grid_bar(20250102, 10.0, 10.0, 10.0, 10.0)}}});
    EXPECT_EQ(grid_moves(_grid_shared_trade(bars, grid_params(500000, 0.5, 2, 0.1, 0.001)).per_stock[0]),
              (GridMoves{{"B", 10.0, 25000}}));
    EXPECT_EQ(grid_moves(_grid_shared_trade(bars, grid_params(250000, 1.0, 2, 0.1, 0.001)).per_stock[0]),
              (GridMoves{{"B", 10.0, 24900}}));
    // Half a lot rounds to none: built without shares, unit one lot.
    const GridTimeline timeline(bars);
    GridSimulation sim(timeline, grid_params(1000, 0.5, 2, 0.1));
    EXPECT_TRUE(sim.run(nullptr, nullptr).stock_trades[0].empty());
    EXPECT_TRUE(sim.state(0).built);
    EXPECT_EQ(sim.state(0).base_trade, 100);
    EXPECT_EQ(sim.state(0).ref, 10.0);
}

TEST(GridSimulation, LimitUpOpenWaitsForTheBoardToBreak)
{
    const double limit = 12.34 * 1.1;
    ASSERT_EQ(limit, 13.574000000000002);
    // Opens at the limit, every close 13.57 < the unrounded limit: broken by
    // the closes, built at the limit with bar position 0 that same day.
    const CodeBars broken = grid_feed({{"600000",
                                        {grid_bar(202501020931, 13.57, 13.574, 13.57, 13.57, 12.34),
                                         grid_bar(202501020932, 13.57, 13.574, 13.57, 13.57)}}});
    const GridStrategy s = _grid_shared_trade(broken, grid_params(200000, 0.5, 2, 0.1));
    ASSERT_EQ(s.per_stock[0].trades.size(), 1u);
    const StockTradeEntry& w = s.per_stock[0].trades[0].entry;
    EXPECT_EQ(w.price, 13.574);
    EXPECT_EQ(w.day, 20250102);
    EXPECT_EQ(w.intraday_idx, 0);
    {
        const GridTimeline timeline(broken);
        GridSimulation sim(timeline, grid_params(200000, 0.5, 2, 0.1));
        sim.run(nullptr, nullptr);
        EXPECT_EQ(sim.state(0).build_price, limit);
    }
    // Held at the limit all day: nothing; the next day's first open builds.
    const CodeBars held = grid_feed({{"600000",
                                      {grid_bar(20250102, limit, limit, limit * 0.999, limit, 12.34),
                                       grid_bar(20250103, 13.0, 13.2, 12.9, 13.1, limit)}}});
    const GridStrategy waited = _grid_shared_trade(held, grid_params(200000, 0.5, 2, 0.1));
    ASSERT_EQ(waited.per_stock[0].trades.size(), 1u);
    EXPECT_EQ(waited.per_stock[0].trades[0].entry.day, 20250103);
    EXPECT_EQ(waited.per_stock[0].trades[0].entry.price, 13.0);
    // 10.99 against a previous close of 10.0 is a limit-up open, 10.98 not.
    EXPECT_TRUE(_grid_shared_trade(grid_feed({{"600000", {grid_bar(20250102, 10.99, 11.0, 10.99, 11.0, 10.0)}}}),
                                   grid_params(200000, 0.5, 2, 0.1))
                    .per_stock[0]
                    .trades.empty());
    EXPECT_EQ(_grid_shared_trade(grid_feed({{"600000", {grid_bar(20250102, 10.98, 11.0, 10.98, 11.0, 10.0)}}}),
                                 grid_params(200000, 0.5, 2, 0.1))
                  .per_stock[0]
                  .trades.size(),
              1u);
}

TEST(GridSimulation, RebuildTargetAndShortPurchase)
{
    const CodeBars bars = grid_feed({{"600000", {}}, {"000001", {}}});
    const GridTimeline timeline(bars);
    GridParams p = grid_params(100000, 0.5, 2, 0.2, 0.001);
    p.sell_after = "drop";
    GridSimulation sim(timeline, p);
    // Cash 60000, the other code 4000 shares closing at 10, target price 8:
    // 25000 / 8 = 3125 shares -> 31 lots.
    sim.cash() = 60000;
    sim.state(1).shares = 4000;
    sim.state(1).last_close = 10;
    sim.state(0).last_sell = 8;
    sim._setup_rebuild(0);
    EXPECT_TRUE(sim.state(0).rebuild_active);
    EXPECT_EQ(sim.state(0).rebuild_tp, 8);
    EXPECT_EQ(sim.state(0).rebuild_ts, 3100);

    // Cash 10000 at 9.88 buys 1000 shares for 9889.88 and keeps the rebuild.
    sim.cash() = 10000;
    sim.state(0).rebuild_tp = 9.88;
    sim._rebuild_buy(0, 20250102, 3, 9.95, 9.80, 0.001);
    ASSERT_EQ(sim.trades(0).size(), 1u);
    const StockTradeEntry& w = sim.trades(0)[0];
    EXPECT_EQ(w.shares, 1000);
    EXPECT_EQ(w.price, 9.88);
    EXPECT_EQ(w.amount, 9880.0);
    EXPECT_EQ(w.fee, 9.88);
    EXPECT_EQ(w.intraday_idx, 3);
    EXPECT_NEAR(sim.cash(), 110.12, 1e-9);
    EXPECT_TRUE(sim.state(0).rebuild_active);
    EXPECT_EQ(sim.group_buy(0), 9.88);

    // With cash enough the rest completes the target: unit 3100 * 0.2 = 620
    // -> 600, reference at the fill (the open, below the target).
    sim.cash() = 100000;
    sim.state(0).shares = 0;
    sim._rebuild_buy(0, 20250103, 0, 9.70, 9.60, 0.001);
    EXPECT_EQ(sim.trades(0).back().shares, 2100);
    EXPECT_EQ(sim.trades(0).back().price, 9.7);
    EXPECT_FALSE(sim.state(0).rebuild_active);
    EXPECT_EQ(sim.state(0).base_trade, 600);
    EXPECT_EQ(sim.state(0).ref, 9.70);
}

TEST(GridSimulation, SnapshotsReplayThePoolAfterEachTrade)
{
    // Capital 100000, fee 0.001: a build of 1000 at 10.0, then a sell of 500
    // at the 10 % level.
    const CodeBars bars = grid_feed(
        {{"600000", {grid_bar(20250102, 10.0, 10.0, 10.0, 10.0), grid_bar(20250103, 10.5, 11.2, 10.5, 11.1)}}});
    const GridStrategy s = _grid_shared_trade(bars, grid_params(100000, 0.1, 10, 0.5, 0.001));
    ASSERT_EQ(s.combined.size(), 2u);
    const GridTrade& buy = s.combined_trade(0);
    EXPECT_EQ(buy.entry.amount, 10000.0);
    EXPECT_EQ(buy.entry.fee, 10.0);
    ASSERT_TRUE(buy.snapshot);
    EXPECT_EQ(buy.snapshot->cash, 89990.0);
    EXPECT_EQ(buy.snapshot->asset, 99990.0);
    EXPECT_EQ(buy.snapshot->total_pos, 10000.0);
    const GridTrade& sell = s.combined_trade(1);
    EXPECT_EQ(sell.entry.shares, 500);
    EXPECT_EQ(sell.entry.amount, 5494.5);
    EXPECT_EQ(sell.entry.fee, 5.5);
    EXPECT_EQ(sell.entry.pos, 500);
    EXPECT_EQ(sell.snapshot->cash, 95484.5);
    EXPECT_EQ(sell.snapshot->total_pos, 5500.0);
    EXPECT_EQ(sell.snapshot->asset, 100984.5);
    EXPECT_EQ(s.final_cash, 95484.5);
    EXPECT_EQ(s.per_stock[0].trades[1].gi, 1);
    EXPECT_EQ(*s.per_stock[0].trades[1].dt.bar_date, 20250103);
}

TEST(GridSimulation, CombinedListByDayAndCodeReplayByTime)
{
    const CodeBars bars = grid_feed(
        {{"600519", {grid_bar(202501020931, 10, 10, 10, 10)}}, {"000001", {grid_bar(202501021400, 25, 25, 25, 25)}}});
    const GridStrategy s = _grid_shared_trade(bars, grid_params(100000, 0.5, 2, 0.1));
    ASSERT_EQ(s.combined.size(), 2u);
    EXPECT_EQ(s.combined_trade(0).code, "000001");
    EXPECT_EQ(s.combined_trade(1).code, "600519");
    // The 09:31 trade was replayed first, so 000001's snapshot holds both.
    EXPECT_EQ(s.combined_trade(1).snapshot->cash, 75000.0);
    EXPECT_EQ(s.combined_trade(0).snapshot->cash, 50000.0);
    EXPECT_EQ(s.combined_trade(0).snapshot->total_pos, 50000.0);
    EXPECT_EQ(s.per_stock[0].code, "600519");
    EXPECT_EQ(*s.combined_trade(0).dt.bar_date, 202501021400);
}

TEST(GridSimulation, SmallestHoldingBuysFirstWhenCashIsShort)
{
    // Both codes fall one level in the same minute; the pool pays one buy.
    // 000002 holds less, so it buys although it comes second in code order.
    const CodeBars bars = grid_feed(
        {{"000001", {grid_bar(202501020930, 10, 10, 10, 10), grid_bar(202501020931, 9.8, 9.8, 9.7, 9.7)}},
         {"000002", {grid_bar(202501020930, 14, 14, 14, 14), grid_bar(202501020931, 13.72, 13.72, 13.7, 13.7)}}});
    // Budgets 2 x 49000: 4900 and 3500 shares, 2000 left; 000002 takes one
    // lot at 13.72 and the rest does not pay for one of 000001.
    const GridStrategy s = _grid_shared_trade(bars, grid_params(100000, 0.98, 2, 0.5));
    ASSERT_EQ(s.per_stock[1].trades.size(), 2u);
    EXPECT_EQ(s.per_stock[1].trades[1].entry.dir, "B");
    EXPECT_EQ(s.per_stock[1].trades[1].entry.shares, 100) << "the whole lots the pool pays";
    EXPECT_EQ(s.per_stock[0].trades.size(), 1u) << "nothing left for the larger holding";
}

TEST(GridSimulation, RunWithoutCodesGivesTheReducedRecord)
{
    const GridStrategy s = _grid_shared_trade(CodeBars{}, grid_params(12345.678, 0.5, 2, 0.1));
    const nlohmann::ordered_json j = grid_strategy_to_json(s);
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"per_stock", "dates", "equity", "trades", "cum_return", "total_return",
                                        "annual_return", "yearly_dd", "final_cash", "labels"}));
    EXPECT_EQ(j["final_cash"], 12345.68);
}

// A seeded walk of minute bars for a few codes, one of them on fewer days.
CodeBars grid_random_walk(unsigned seed, int days, int bars_per_day)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> step(0.0, 0.004);
    CodeBars out;
    const char* codes[] = {"600000", "000001", "688001"};
    for (int c = 0; c < 3; ++c) {
        auto bars = std::make_shared<BarList>();
        double price = 10.0 + 5 * c;
        for (int d = 0; d < days; ++d) {
            if (c == 1 && d % 5 == 3)
                continue; // a day without bars for this code
            for (int m = 0; m < bars_per_day; ++m) {
                const double o = price;
                price *= 1 + step(rng);
                const double c1 = price;
                BarRecord b = grid_bar((20240101 + d / 28 * 100 + d % 28) * 10000LL + 930 + m, o,
                                       std::max(o, c1) * 1.001, std::min(o, c1) * 0.999, c1);
                bars->push_back(b);
            }
        }
        out.emplace_back(codes[c], bars);
    }
    return out;
}

TEST(GridSimulation, SeededWalksKeepThePoolSound)
{
    const char* rebuilds[] = {"wait", "init", "drop"};
    for (unsigned seed = 1; seed <= 6; ++seed) {
        const CodeBars bars = grid_random_walk(seed, 60, 20);
        const GridTimeline timeline(bars);
        GridParams p = grid_params(300000, 0.6, 0.5 + seed * 0.3, 0.2, 0.001);
        p.sell_after = rebuilds[seed % 3];
        p.rebuild_drop_pct = 1.0;
        GridSimulation sim(timeline, p);
        const GridRunOutcome outcome = sim.run(nullptr, nullptr);
        EXPECT_GE(sim.lowest_cash(), -1e-9) << seed;
        std::size_t trade_count = 0;
        for (const auto& list : outcome.stock_trades) {
            trade_count += list.size();
            for (const StockTradeEntry& w : list)
                EXPECT_GE(w.pos, 0);
        }
        EXPECT_GT(trade_count, 10u) << seed;

        const GridStrategy s = assemble_grid_strategy(timeline, outcome);
        // The replay ends where the pool ended, up to the 2-place roundings.
        const GridTrade* last = nullptr;
        for (std::size_t i = 0; i < s.combined.size(); ++i) {
            const GridTrade& t = s.combined_trade(i);
            if (!last || t.dt.text() > last->dt.text() || (t.dt.text() == last->dt.text() && t.code >= last->code))
                last = &t;
        }
        ASSERT_TRUE(last);
        EXPECT_NEAR(last->snapshot->cash, s.final_cash, 0.01 * static_cast<double>(trade_count)) << seed;

        // Each day's equity is cash plus every holding at its latest close.
        std::vector<std::map<std::int64_t, long long>> pos_by_day(3);
        for (std::size_t c = 0; c < 3; ++c)
            for (const StockTradeEntry& w : outcome.stock_trades[c])
                pos_by_day[c][w.day] = w.pos;
        std::vector<long long> pos(3, 0);
        std::vector<double> close(3, 0.0);
        for (std::size_t d = 0; d < s.dates.size(); ++d) {
            double market = 0.0;
            for (std::size_t c = 0; c < 3; ++c) {
                if (const auto it = pos_by_day[c].find(s.dates[d]); it != pos_by_day[c].end())
                    pos[c] = it->second;
                const auto day_bars = timeline.day_bars(c, d);
                if (!day_bars.empty())
                    close[c] = day_bars.back().close;
                market += static_cast<double>(pos[c]) * close[c];
            }
            EXPECT_NEAR(s.equity[d], s.cash_series[d] + market, 0.011) << seed << " day " << s.dates[d];
        }
    }
}

TEST(GridSimulation, BadBarsTradeNothingAndNeverBreakTheRun)
{
    BarRecord no_high = grid_bar(202501030931, 10.5, 0, 9.0, 10.0);
    no_high.high.reset();
    BarRecord no_open = grid_bar(202501030932, 0, 10.1, 9.9, 0);
    no_open.open.reset();
    const CodeBars bars =
        grid_feed({{"600000",
                    {grid_bar(202501020931, 10, 10, 10, 10), grid_bar(202501020930, 10, 10, 10, 10),
                     grid_bar(202501020931, 10, 10, 10, 10), no_high, no_open, grid_bar(202501030933, -5, -4, -6, -5),
                     grid_bar(20250, 1, 1, 1, 1), grid_bar(202501060931, 9.0, 9.1, 8.9, 9.0)}},
                   {"000001", {}}});
    const GridStrategy s = _grid_shared_trade(bars, grid_params(100000, 0.5, 2, 0.2));
    EXPECT_EQ(s.dates, (std::vector<std::int64_t>{20250102, 20250103, 20250106}));
    ASSERT_FALSE(s.per_stock[0].trades.empty());
    // Built on the 09:30 bar (position 0 after sorting); the empty code kept
    // its share of the budget in cash.
    EXPECT_EQ(s.per_stock[0].trades[0].entry.intraday_idx, 0);
    EXPECT_EQ(s.per_stock[0].trades[0].entry.shares, 2500);
    for (std::size_t i = 0; i < s.combined.size(); ++i)
        EXPECT_NE(s.combined_trade(i).entry.day, 20250103) << "no bar of that day was usable";
    EXPECT_TRUE(s.per_stock[1].trades.empty());
    EXPECT_TRUE(s.per_stock[1].chart_bars->empty());
    EXPECT_EQ(s.equity.size(), 3u);
}

} // namespace
} // namespace brindle::bt
