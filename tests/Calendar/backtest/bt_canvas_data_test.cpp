// The canvas's data entries: what set_data, clear_chart and set_candle_bars
// keep, how trade rows of every producer's layout become per-candle entries
// with the running holding and sequence, and what each entry drops.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Calendar/backtest/bt_canvas.h"

namespace brindle {
namespace {

bt::BarList flat_bars(int n, double price = 10.0)
{
    bt::BarList bars;
    for (int i = 0; i < n; ++i) {
        bt::BarRecord b;
        b.date = 20240101 + i;
        b.open = price;
        b.high = price + 1;
        b.low = price - 1;
        b.close = price + 0.5;
        bars.push_back(b);
    }
    return bars;
}

BtTradeRow row(std::initializer_list<BtTradeCell> cells)
{
    return BtTradeRow(cells);
}

TEST(BtCanvasData, ANewCanvasShowsNoChartAndKeepsItsMinimumSize)
{
    BtCanvas canvas;
    EXPECT_EQ(canvas.mode(), BtChartMode::None);
    EXPECT_TRUE(canvas.title().isEmpty());
    EXPECT_EQ(canvas.view_n(), 60);
    EXPECT_EQ(canvas.view_off(), 0);
    EXPECT_TRUE(canvas.allow_minute());
    EXPECT_EQ(canvas.minimumSize(), QSize(200, 180));
    EXPECT_TRUE(canvas.hasMouseTracking());
    canvas.resize(50, 50);
    EXPECT_EQ(canvas.size(), QSize(200, 180));
}

TEST(BtCanvasData, ViewSizeFollowsTheBarCount)
{
    const std::vector<std::pair<int, int>> cases = {{250, 250}, {1000, 300}, {3, 10}, {0, 10}};
    for (auto [bars, expected] : cases) {
        BtCanvas canvas;
        canvas.set_view(40, 7);
        canvas.set_candle_bars(flat_bars(bars), {});
        EXPECT_EQ(canvas.view_n(), expected) << bars;
        EXPECT_EQ(canvas.view_off(), 0);
        EXPECT_EQ(canvas.mode(), BtChartMode::Candle);
        EXPECT_EQ(static_cast<int>(canvas.ohlc().size()), bars);
    }
}

TEST(BtCanvasData, TradesKeepRunningHoldingAndSequenceAcrossSides)
{
    BtCanvas canvas;
    canvas.set_candle_bars(flat_bars(12),
                           {row({5LL, 20240106LL, std::string("B"), 10.1, 100.0, 0LL, 202401061000LL}),
                            row({5LL, 20240106LL, std::string("b"), 10.2, 100.0, 3LL, std::string("202401061030")}),
                            row({9LL, 20240110LL, std::string("S"), 10.3, 100.0, 1LL, 0LL})});
    const auto& buys = canvas.buy_trades().at(5);
    ASSERT_EQ(buys.size(), 2u);
    EXPECT_DOUBLE_EQ(*buys[0].price, 10.1);
    EXPECT_DOUBLE_EQ(buys[0].holding, 100.0);
    EXPECT_EQ(buys[0].seq, 0);
    EXPECT_DOUBLE_EQ(buys[1].holding, 200.0);
    EXPECT_EQ(buys[1].seq, 1);
    const auto& sells = canvas.sell_trades().at(9);
    ASSERT_EQ(sells.size(), 1u);
    EXPECT_DOUBLE_EQ(sells[0].holding, 100.0);
    EXPECT_EQ(sells[0].seq, 2);
    EXPECT_DOUBLE_EQ(canvas.buy_shares().at(5), 200.0);
    EXPECT_DOUBLE_EQ(canvas.sell_shares().at(9), 100.0);
    EXPECT_EQ(canvas.buy_intraday().at(5), (std::vector<int>{0, 3}));
    EXPECT_EQ(canvas.buy_trade_dt().at(5), (QStringList{"202401061000", "202401061030"}));
    EXPECT_EQ(canvas.sell_trade_dt().at(9), QStringList{QString()});
}

TEST(BtCanvasData, TradeRowsAreReadByTheirLength)
{
    struct Case {
        const char* what;
        BtTradeRow trade;
        bool stored;
        std::optional<double> shares;
        int intraday;
        QString stamp;
    };
    const std::vector<Case> cases = {
        {"13-field grid record",
         row({2LL, 20240103LL, std::string("600000"), std::string("B"), 9.5, 300.0, 2850.0, 5.0, 202401031000LL, 0.0,
              0.0, 0.0, 0.0}),
         true, 300.0, 0, "202401031000"},
        {"8-field indicator record",
         row({2LL, 20240103LL, std::string("600000"), std::string("B"), 9.5, 300.0, 2850.0, 5.0}), true, 300.0, 0, ""},
        {"6 fields with intraday", row({2LL, 20240103LL, std::string("B"), 9.5, 300.0, 4LL}), true, 300.0, 4, ""},
        {"5 fields", row({2LL, 20240103LL, std::string("B"), 9.5, 300.0}), true, 300.0, 0, ""},
        {"4 fields: mark without shares", row({2LL, 20240103LL, std::string("B"), 9.5}), true, std::nullopt, 0, ""},
        {"empty shares text", row({2LL, 20240103LL, std::string("B"), 9.5, std::string("")}), true, std::nullopt, 0,
         ""},
        {"bad intraday is dropped", row({2LL, 20240103LL, std::string("B"), 9.5, 300.0, std::string("x")}), true, 300.0,
         0, ""},
        {"bar index as text", row({std::string("2"), 20240103LL, std::string("B"), 9.5, 300.0}), true, 300.0, 0, ""},
        {"bar index as real is cut", row({2.7, 20240103LL, std::string("B"), 9.5, 300.0}), true, 300.0, 0, ""},
        {"3 fields carry no direction", row({2LL, 20240103LL, std::string("B")}), false, std::nullopt, 0, ""},
        {"bar index -1", row({-1LL, 0LL, std::string("B"), 9.5, 100.0}), false, std::nullopt, 0, ""},
        {"bar index past the end", row({4LL, 0LL, std::string("B"), 9.5, 100.0}), false, std::nullopt, 0, ""},
        {"bar index text not whole", row({std::string("2.5"), 0LL, std::string("B"), 9.5, 100.0}), false, std::nullopt,
         0, ""},
        {"price not a number", row({2LL, 0LL, std::string("B"), std::string("abc"), 100.0}), false, std::nullopt, 0,
         ""},
        {"other direction", row({2LL, 0LL, std::string("X"), 9.5, 100.0}), false, std::nullopt, 0, ""},
    };
    for (const auto& c : cases) {
        BtCanvas canvas;
        canvas.set_candle_bars(flat_bars(4), {c.trade, row({3LL, 0LL, std::string("S"), 9.0, 50.0})});
        const auto it = canvas.buy_trades().find(2);
        ASSERT_EQ(it != canvas.buy_trades().end(), c.stored) << c.what;
        // The following sell's sequence shows whether the row was read: a
        // row without a buy or sell direction still counts, a skipped one not.
        const std::string what = c.what;
        const bool counted = c.stored || what == "other direction" || what == "3 fields carry no direction";
        EXPECT_EQ(canvas.sell_trades().at(3)[0].seq, counted ? 1 : 0) << c.what;
        if (!c.stored)
            continue;
        EXPECT_EQ(it->second[0].shares, c.shares) << c.what;
        EXPECT_EQ(canvas.buy_intraday().at(2)[0], c.intraday) << c.what;
        EXPECT_EQ(canvas.buy_trade_dt().at(2)[0], c.stamp) << c.what;
        EXPECT_EQ(canvas.buy_shares().count(2), c.shares ? 1u : 0u) << c.what;
        EXPECT_DOUBLE_EQ(canvas.sell_trades().at(3)[0].holding, c.shares.value_or(0.0) - 50.0) << c.what;
    }
}

TEST(BtCanvasData, SetDataDropsCandleTradesButKeepsTheWindow)
{
    BtCanvas canvas;
    canvas.set_candle_bars(flat_bars(500), {row({450LL, 0LL, std::string("B"), 10.0, 100.0})});
    canvas.set_view(48, 5);
    canvas.set_data(BtChartMode::Line, {"20240101", "20240102"}, {1.0, 2.0},
                    {.title = "t", .extra = {0.5, 0.7}, .right_series = {0.0, 3.0}});
    EXPECT_EQ(canvas.mode(), BtChartMode::Line);
    EXPECT_TRUE(canvas.cbars().empty());
    EXPECT_TRUE(canvas.buy_trades().empty());
    EXPECT_TRUE(canvas.buy_shares().empty());
    EXPECT_EQ(canvas.view_n(), 48);
    EXPECT_EQ(canvas.view_off(), 5);
    EXPECT_EQ(canvas.title(), "t");
    EXPECT_EQ(canvas.extra().size(), 2u);
}

TEST(BtCanvasData, ClearChartEmptiesEverythingAndShowsTheMessage)
{
    BtCanvas canvas;
    bt::IndicatorDisplaySeries ind;
    ind.sub.push_back({"DIF", {1.0}, "#1976d2"});
    canvas.set_candle_bars(flat_bars(20), {row({3LL, 0LL, std::string("B"), 10.0, 100.0})});
    canvas.set_ind_data(ind);
    canvas.clear_chart(QStringLiteral("暂无年回撤数据"));
    EXPECT_EQ(canvas.mode(), BtChartMode::None);
    EXPECT_EQ(canvas.title(), QStringLiteral("暂无年回撤数据"));
    EXPECT_TRUE(canvas.ohlc().empty());
    EXPECT_TRUE(canvas.buy_trades().empty());
    EXPECT_FALSE(canvas.ind_data().has_value());
    EXPECT_FALSE(canvas.plot().has_value());
}

} // namespace
} // namespace brindle
