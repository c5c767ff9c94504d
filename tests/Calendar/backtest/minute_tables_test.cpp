// The pure rules of the minute-bar popup: where each trade lands, the price
// alignment of fetched bars, the periods a granularity offers and the
// trades read off a candle.
#include <gtest/gtest.h>

#include "Calendar/backtest/minute_hover_state.h"
#include "Calendar/backtest/minute_price_alignment.h"
#include "Calendar/backtest/minute_trade_placement.h"

namespace brindle {
namespace {

bt::BarRecord tables_bar(std::int64_t date, double low, double high, double close)
{
    bt::BarRecord b;
    b.date = date;
    b.open = close;
    b.low = low;
    b.high = high;
    b.close = close;
    return b;
}

// 5-minute bars 09:35 ... 10:00 of 2025-01-02, labelled by their end.
bt::BarList tables_five_minute_bars(std::int64_t scale = 1)
{
    bt::BarList bars;
    for (int m : {935, 940, 945, 950, 955, 1000})
        bars.push_back(tables_bar((202501020000LL + m) * scale, 10.0, 10.5, 10.2));
    return bars;
}

PopupTrade tables_trade(QString ts, std::optional<double> px = 10.2, std::optional<double> idx = std::nullopt)
{
    PopupTrade t;
    t.ts = std::move(ts);
    t.px = px;
    t.idx = idx;
    return t;
}

TEST(MinuteTradePlacement, ByTimeTheMinuteHoldingTheTrade)
{
    const bt::BarList bars = tables_five_minute_bars();
    const bt::BarList bars14 = tables_five_minute_bars(100);
    struct Case {
        const char* ts;
        const bt::BarList* bars;
        int expected;
    } cases[] = {
        {"202501020932", &bars, 0},        // inside the 09:35 bar
        {"202501020940", &bars, 1},        // exact
        {"202501021501", &bars, 5},        // after the last bar
        {"202501020900", &bars, 0},        // before the first bar
        {"202501020935", &bars14, 0},      // 12 digits against 14
        {"2025-01-02 09:45:00", &bars, 2}, // text form
        {"20250102095000", &bars, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_bar_index_at(*c.bars, QString::fromLatin1(c.ts)), c.expected) << c.ts;

    bt::BarList day_only = {tables_bar(20250102, 1, 2, 1.5), tables_bar(20250102, 1, 2, 1.5)};
    EXPECT_EQ(_bar_index_at(day_only, QStringLiteral("202501020935")), 1);
    EXPECT_EQ(_bar_index_at({}, QStringLiteral("202501020935"), 10.2), std::nullopt);
}

TEST(MinuteTradePlacement, IndexOnlyForTheEnginesOwnBarsAndTimeBeforeIndex)
{
    bt::BarList bars;
    for (int i = 0; i < 10; ++i)
        bars.push_back(tables_bar(202501020931LL + i, 10.0 + i, 10.5 + i, 10.2 + i));
    // A date alone is no minute: the index places it while it is valid...
    EXPECT_EQ(_build_trade_map(bars, {tables_trade("20250102", 10.2 + 7, 3.0)}, true).by_bar.count(3), 1u);
    // ... an index out of range or an invalid one falls to the price (bar 7).
    for (double idx : {10.0, -1.0})
        EXPECT_EQ(_build_trade_map(bars, {tables_trade("20250102", 17.2, idx)}, true).by_bar.count(7), 1u) << idx;
    EXPECT_EQ(_build_trade_map(bars, {tables_trade("", 17.2, 3.0)}, false).by_bar.count(7), 1u);
    // A minute time wins over any index.
    EXPECT_EQ(_build_trade_map(bars, {tables_trade("202501020935", 17.2, 8.0)}, true).by_bar.count(4), 1u);
}

TEST(MinuteTradePlacement, PriceOnlyTradesSpreadOverTheBarsHoldingThePrice)
{
    bt::BarList bars;
    for (int i = 0; i < 8; ++i)
        bars.push_back(tables_bar(202501020931LL + i, 20.0, 21.0, 20.9));
    bars[4] = tables_bar(202501020935, 10.0, 11.0, 10.45);
    bars[5] = tables_bar(202501020936, 10.0, 11.0, 10.9);
    const MinuteTradeMap map = _build_trade_map(bars, {tables_trade("", 10.5), tables_trade("", 10.5)}, false);
    ASSERT_EQ(map.by_bar.size(), 2u);
    EXPECT_EQ(map.by_bar.at(4).size(), 1u);
    EXPECT_EQ(map.by_bar.at(5).size(), 1u);

    // The tolerance of 1e-6 on both bounds.
    EXPECT_EQ(_bar_index_price(bars, 11.0000005), 5); // above both highs, bar 5 nearer
    const MinuteTradeMap far = _build_trade_map(bars, {tables_trade("", 21.00001)}, false);
    EXPECT_TRUE(far.by_bar.empty());
    EXPECT_EQ(far.vals, std::vector<double>{21.00001});
    // Non-positive prices are never placed by price nor ranged.
    const MinuteTradeMap zero = _build_trade_map(bars, {tables_trade("", 0.0), tables_trade("", std::nullopt)}, false);
    EXPECT_TRUE(zero.by_bar.empty());
    EXPECT_TRUE(zero.vals.empty());
    // Without bars nothing is placed, but the prices still widen the range.
    EXPECT_EQ(_build_trade_map({}, {tables_trade("202501020935", 9.0)}, false).vals, std::vector<double>{9.0});
}

bt::BarRecord tables_close_bar(std::int64_t date, double close)
{
    bt::BarRecord b = tables_bar(date, close, close, close);
    b.pre_close = close;
    b.volume = 300;
    b.amount = 1234.5;
    return b;
}

MinuteHoverState tables_hover(bt::BarList local)
{
    MinuteHoverState h;
    h.code = QStringLiteral("sz000001");
    h.date8 = QStringLiteral("20250102");
    h.local = std::move(local);
    return h;
}

TEST(MinutePriceAlignment, MedianRatioAtCommonMinutes)
{
    // Engine closes at 12 digits, fetched at 14 digits of the same minutes.
    const double ratios[] = {0.97, 0.98, 0.99, 1.00};
    bt::BarList local;
    bt::BarList fetched;
    for (int i = 0; i < 4; ++i) {
        local.push_back(tables_close_bar(202501020931LL + i, 10.0 * ratios[i]));
        fetched.push_back(tables_close_bar((202501020931LL + i) * 100, 10.0));
    }
    EXPECT_NEAR(*_bt_align_factor(fetched, local), 0.99, 1e-12);
    const MinuteHoverState hover = tables_hover(local);
    const bt::BarList out = _bt_align_fetched(fetched, hover.code, hover.date8, &hover);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_DOUBLE_EQ(out[0].close, 9.9);
    EXPECT_DOUBLE_EQ(*out[0].open, 9.9);
    EXPECT_DOUBLE_EQ(*out[0].pre_close, 9.9);
    EXPECT_EQ(out[0].volume, fetched[0].volume);
    EXPECT_EQ(out[0].amount, fetched[0].amount);
    EXPECT_EQ(out[0].date, fetched[0].date);
}

TEST(MinutePriceAlignment, DeadBandAndReferenceMismatchLeaveTheBarsAlone)
{
    struct Case {
        double k;
        bool scaled;
    } cases[] = {{1.0019, false}, {0.9981, false}, {1.0021, true}, {0.9979, true}};
    for (const Case& c : cases) {
        const MinuteHoverState hover = tables_hover({tables_close_bar(202501020931, 10.0 * c.k)});
        const bt::BarList fetched = {tables_close_bar(20250102093100, 10.0)};
        const bt::BarList out = _bt_align_fetched(fetched, hover.code, hover.date8, &hover);
        EXPECT_EQ(out[0].close != 10.0, c.scaled) << c.k;
    }
    const MinuteHoverState hover = tables_hover({tables_close_bar(202501020931, 9.0)});
    const bt::BarList fetched = {tables_close_bar(20250102093100, 10.0)};
    EXPECT_EQ(_bt_align_fetched(fetched, QStringLiteral("sh600000"), hover.date8, &hover), fetched);
    EXPECT_EQ(_bt_align_fetched(fetched, hover.code, QStringLiteral("20250103"), &hover), fetched);
    EXPECT_EQ(_bt_align_fetched(fetched, hover.code, hover.date8, nullptr), fetched);
    const MinuteHoverState apart = tables_hover({tables_close_bar(202501020945, 9.0)});
    EXPECT_EQ(_bt_align_fetched(fetched, apart.code, apart.date8, &apart), fetched);
    EXPECT_TRUE(_bt_align_fetched({}, hover.code, hover.date8, &hover).empty());
}

TEST(MinutePriceAlignment, ZeroPricesStayAndRoundingIsHalfEven)
{
    bt::BarRecord zero = tables_close_bar(20250102093200, 0.0);
    zero.open = 10.0;
    zero.low = std::nullopt;
    const MinuteHoverState hover = tables_hover({tables_close_bar(202501020931, 5.0)});
    const bt::BarList out =
        _bt_align_fetched({tables_close_bar(20250102093100, 10.0), zero}, hover.code, hover.date8, &hover);
    EXPECT_DOUBLE_EQ(out[0].close, 5.0);
    EXPECT_EQ(out[1].close, 0.0);
    EXPECT_DOUBLE_EQ(*out[1].open, 5.0);
    EXPECT_FALSE(out[1].low.has_value());
}

TEST(MinuteHoverTables, PeriodsOfferedByGranularity)
{
    struct Case {
        const char* gran;
        bool m1, m5, m30, probe;
    } cases[] = {
        {"1m", true, true, false, false},  {"5m", false, true, false, false}, {"15m", false, false, true, true},
        {"30m", false, false, true, true}, {"60m", false, false, true, true}, {"1d", true, true, false, false},
        {"", true, true, false, false},    {"120m", true, true, false, true},
    };
    for (const Case& c : cases) {
        const PeriodOffer offer = _bt_period_offer(QString::fromLatin1(c.gran));
        EXPECT_EQ(period_offered(offer.avail, "1m"), c.m1) << c.gran;
        EXPECT_EQ(period_offered(offer.avail, "5m"), c.m5) << c.gran;
        EXPECT_EQ(period_offered(offer.avail, "30m"), c.m30) << c.gran;
        EXPECT_EQ(offer.probe, c.probe) << c.gran;
    }
    const PeriodAvail one = _bt_period_offer("1m").avail;
    EXPECT_EQ(_bt_first_freq(one, "1m"), "1m");
    EXPECT_EQ(_bt_first_freq(one, "5m"), "5m");
    EXPECT_EQ(_bt_first_freq(one, "30m"), "1m");
    EXPECT_EQ(_bt_first_freq(_bt_period_offer("5m").avail, "1m"), "5m");
    EXPECT_EQ(_bt_first_freq(_bt_period_offer("30m").avail, "5m"), "30m");
}

TEST(MinuteHoverTables, CandleTradesKeepTheirTimesOrTakeTheirEngineBars)
{
    CandleSideTrades buys;
    buys.trades = {{10.0, 100.0}, {10.1, std::nullopt}};
    buys.intraday = {1, 7};
    buys.dts = {QStringLiteral("202501020935"), QString()};
    CandleSideTrades sells;
    sells.trades = {{10.3, 200.0}};
    sells.intraday = {};                                    // not parallel: index 0
    sells.dts = {QStringLiteral("a"), QStringLiteral("b")}; // not parallel: no time
    const std::vector<HoverTrade> hover = _bt_hover_trades(buys, sells);
    ASSERT_EQ(hover.size(), 3u);
    EXPECT_EQ(hover[0].dirc, "B");
    EXPECT_EQ(hover[2].dirc, "S");
    EXPECT_EQ(hover[2].intraday_idx, 0);
    EXPECT_EQ(hover[2].dt, QString());

    // Local bars out of order are sorted; equal minutes keep their order.
    bt::BarList local = _bt_sorted_local({tables_bar(202501020940, 1, 2, 1.1), tables_bar(20250102093100, 1, 2, 1.2),
                                          tables_bar(202501020931, 1, 2, 1.3)});
    EXPECT_EQ(local[0].close, 1.2);
    EXPECT_EQ(local[1].close, 1.3);
    EXPECT_EQ(local[2].date, 202501020940);
    const std::vector<PopupTrade> trades = _bt_popup_trades(hover, local);
    EXPECT_EQ(trades[0].ts, "202501020935");
    EXPECT_EQ(trades[1].ts, "202501020940");   // index 7: the last bar
    EXPECT_EQ(trades[2].ts, "20250102093100"); // index 0
    EXPECT_EQ(_bt_popup_trades(hover, {})[1].ts, QString());
}

TEST(MinuteHoverTables, ReferenceClosePrefersThePreviousCandle)
{
    bt::BarRecord first = tables_bar(20250102, 1, 2, 10.0);
    first.pre_close = 10.5;
    bt::BarRecord second = tables_bar(20250103, 1, 2, 11.0);
    second.pre_close = 9.0;
    bt::BarRecord third = tables_bar(20250106, 1, 2, 0.0);
    bt::BarRecord fourth = tables_bar(20250107, 1, 2, 12.0);
    fourth.pre_close = 11.5;
    const bt::BarList bars = {first, second, third, fourth};
    EXPECT_EQ(_bt_reference_close(bars, 0), 10.5);
    EXPECT_EQ(_bt_reference_close(bars, 1), 10.0);
    EXPECT_EQ(_bt_reference_close(bars, 2), 11.0);
    EXPECT_EQ(_bt_reference_close(bars, 3), 11.5); // previous close 0
    EXPECT_EQ(_bt_reference_close({tables_bar(20250102, 1, 2, 10.0)}, 0), std::nullopt);
}

} // namespace
} // namespace brindle
