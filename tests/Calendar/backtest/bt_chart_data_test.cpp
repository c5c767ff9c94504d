#include "Calendar/backtest/bt_intraday_bars.h"
#include "Calendar/backtest/bt_kline_data.h"
#include "Calendar/backtest/bt_strategy_charts.h"

#include <gtest/gtest.h>

using namespace brindle;

namespace {

TEST(BtStrategyCharts, EquityTitleAndYield)
{
    EXPECT_EQ(bt_equity_title(12.3456, -3.2), "资金曲线（累计+12.35% 年化-3.20%）");
    EXPECT_EQ(bt_yield_series(Json::parse("[200.0, 220, 190.0]")), (BtSeries{0.0, 10.0, -5.0}));
    // A first value of 0 or no number: base 1.0; non-numbers give 0.
    EXPECT_EQ(bt_yield_series(Json::parse("[0, 2.0, \"x\"]")), (BtSeries{-100.0, 100.0, 0.0}));
    EXPECT_TRUE(bt_yield_series(Json::array()).empty());
}

TEST(BtStrategyCharts, DrawdownYearsPrintWhateverTheirStoredForm)
{
    const BtBarChartData d = bt_drawdown_bars(Json::parse(R"([[2024, 5.0], ["2025", 12.5]])"));
    EXPECT_EQ(d.labels, (QStringList{"2024", "2025"}));
    EXPECT_EQ(d.values, (BtSeries{5.0, 12.5}));
    ASSERT_EQ(d.meta.size(), 2u);
    EXPECT_TRUE(d.meta[0].dd);
    EXPECT_EQ(d.meta[1].name, "2025");
    EXPECT_FALSE(d.meta[1].trade.has_value());
}

TEST(BtStrategyCharts, ComparisonBarsByAnnualReturnStable)
{
    const Json strategies = Json::parse(R"([
        {"params": {"grid_w": 1.5, "ratio": 50}, "annual_return": 2.0, "trade_count": 10},
        {"params": {"grid_w": 2.0, "ratio": 30.0}, "annual_return": 8.5, "trade_count": 4},
        {"params": {"grid_w": 0.8, "ratio": 33.3}, "annual_return": 2.0, "trade_count": null},
        {"params": {"grid_w": "abc", "ratio": 20}, "annual_return": null, "trade_count": 7},
        {"annual_return": -1.0}
    ])");
    const BtBarChartData d = bt_comparison_bars(strategies);
    EXPECT_EQ(d.labels, (QStringList{"网2比30", "网1.50比50", "网0.80比33.30", "网0比0", "网0比0"}));
    EXPECT_EQ(d.values, (BtSeries{8.5, 2.0, 2.0, 0.0, -1.0}));
    EXPECT_EQ(d.line2, (BtSeries{4.0, 10.0, 0.0, 7.0, 0.0}));
    EXPECT_EQ(d.meta[2].trade, 0);
    EXPECT_FALSE(d.meta[0].dd);
    EXPECT_TRUE(bt_comparison_bars(Json::array()).labels.isEmpty());
}

TEST(BtKlineData, TradesLandOnTheFirstBarOfTheirDay)
{
    const Json bars = Json::parse(R"([
        {"date": 202501020931, "open": 10, "high": 11, "low": 9, "close": 10.5},
        {"date": 202501020932, "open": 10.5, "high": 11, "low": 10, "close": 10.8},
        {"date": 202501030931, "close": 11.0},
        {"date": "bad", "close": 1}
    ])");
    const bt::BarList list = bt_bars_from_json(bars);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_FALSE(list[2].open.has_value());

    const Json trades = Json::parse(R"([
        [0, "20250102", "b", 10.2, 100, 1020.0, 5.0, 3, 100, 202501020934, 1.0, 2.0, 3.0],
        [0, "20250103", "600519", "s", 11.0, 100, 1100.0, 5.0, "202501030931", 1, 2, 3],
        [5, "20250103", "S", 11.0, 50, 550.0],
        [9, "20250104", "B", 12.0, 100, 1200.0, 5.0],
        [1, "20250102", "X", 10.0, 100, 1.0, 1.0],
        [1, "20250102", "B", 10.0],
        "not a trade"
    ])");
    const std::vector<MappedTrade> m = bt_map_trades(list, trades);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].bar_index, 0);
    EXPECT_EQ(m[0].direction, "B");
    EXPECT_EQ(m[0].intraday_index, 3);
    EXPECT_EQ(m[0].time_stamp, Json(202501020934));
    EXPECT_EQ(m[1].bar_index, 2);
    EXPECT_EQ(m[1].direction, "S");
    EXPECT_EQ(m[1].price, Json(11.0));
    EXPECT_EQ(m[1].time_stamp, Json("202501030931"));
    EXPECT_FALSE(m[1].intraday_index.has_value());
    EXPECT_EQ(m[2].shares, Json(50));
    EXPECT_TRUE(m[2].time_stamp.is_null());
}

TEST(BtKlineData, TitleChartBarsAndIndicatorCurves)
{
    EXPECT_EQ(bt_kline_title("600519", "1d"), "600519  K线买卖点 (△红买 ▽绿卖)  数据颗粒：日线");
    EXPECT_EQ(bt_kline_title("贵州茅台(600519)", "1m"), "贵州茅台(600519)  K线买卖点 (△红买 ▽绿卖)  数据颗粒：1分钟");
    EXPECT_EQ(bt_kline_title("600519", "2h"), "600519  K线买卖点 (△红买 ▽绿卖)");
    EXPECT_EQ(bt_kline_title("600519", ""), "600519  K线买卖点 (△红买 ▽绿卖)");

    const Json ps = Json::parse(R"({"chart_bars": [], "bars": [{"date": 20250102, "close": 1.0}]})");
    EXPECT_EQ(bt_kline_chart_bars(ps).size(), 1u);
    EXPECT_TRUE(bt_kline_chart_bars(Json::object()).is_null());

    EXPECT_FALSE(bt_display_from_json(Json::array()).has_value());
    const auto d = bt_display_from_json(Json::parse(
        R"({"label": "MACD", "overlay": [["MA5", [1.0, null], "#1976d2"]], "sub": [], "hist": [0.5], "refs": [[30, "#999", "L"]]})"));
    ASSERT_TRUE(d.has_value());
    ASSERT_EQ(d->overlay.size(), 1u);
    EXPECT_EQ(d->overlay[0].color, "#1976d2");
    EXPECT_TRUE(std::isnan(d->overlay[0].values[1]));
    EXPECT_EQ(d->refs[0].value, 30.0);
}

} // namespace

namespace {

bt::BarRecord minute_bar(std::int64_t date, double close)
{
    bt::BarRecord bar;
    bar.date = date;
    bar.close = close;
    return bar;
}

} // namespace

TEST(BtIntradayBars, GivesEachDayBackAsItCameInTextOrderOfDays)
{
    bt::BarList bars;
    bt::BarRecord full = minute_bar(20250103093100, 10.5);
    full.open = 10.1;
    full.high = 10.9;
    full.low = 9.8;
    full.volume = 1234.5;
    full.volume_is_integer = false;
    full.amount = 12960.0;
    full.pre_close = 10.0;
    bars.push_back(full);
    bars.push_back(minute_bar(202501020930, 9.0));    // another day, then back again
    bars.push_back(minute_bar(20250103093000, 10.4)); // later in the list, earlier in time: order kept
    bars.push_back(minute_bar(123, 1.0));             // under 8 digits: its whole text is the key
    const BtIntradayBars by_day(bars);

    EXPECT_EQ(by_day.day_count(), 3u);
    EXPECT_EQ(by_day.bar_count(), 4u);
    const bt::BarList third = by_day.day(QStringLiteral("20250103"));
    ASSERT_EQ(third.size(), 2u);
    EXPECT_EQ(third[0], full);
    EXPECT_EQ(third[1], bars[2]);
    EXPECT_FALSE(third[1].open.has_value());
    EXPECT_TRUE(third[1].volume_is_integer);
    EXPECT_EQ(by_day.day(QStringLiteral("20250102")), bt::BarList{bars[1]});
    EXPECT_EQ(by_day.day(QStringLiteral("123")), bt::BarList{bars[3]});
    EXPECT_TRUE(by_day.day(QStringLiteral("20250104")).empty());

    // From the per-day lists of a result record: the same days and bars.
    const BtIntradayBars from_map(std::map<QString, bt::BarList>{
        {QStringLiteral("20250103"), third}, {QStringLiteral("20250102"), bt::BarList{bars[1]}}, {"20250105", {}}});
    EXPECT_EQ(from_map.day_count(), 2u);
    EXPECT_EQ(from_map.day(QStringLiteral("20250103")), third);
    EXPECT_TRUE(BtIntradayBars().empty());
}
