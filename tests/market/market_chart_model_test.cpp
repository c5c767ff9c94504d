// The chart window's arithmetic: window size and place, the visible K-line
// slice, time and volume texts, the trading-minute axis, the published
// pane geometry and the mouse mapping.
#include <gtest/gtest.h>

#include "market/market_chart_geometry.h"
#include "market/market_chart_model.h"

namespace brindle {
namespace {

TEST(MarketChartGeometry, SizeIsNinetyPercentBoundedByTheScreen)
{
    const QRect wide(0, 0, 1920, 1040);
    EXPECT_EQ(market_chart_size({1200, 800}, wide), QSize(1080, 720));
    EXPECT_EQ(market_chart_size({1600, 1000}, QRect(0, 0, 1366, 728)), QSize(1326, 688));
    EXPECT_EQ(market_chart_size({1111, 777}, wide), QSize(999, 699)); // truncated, not rounded
    EXPECT_EQ(market_chart_size({400, 300}, wide), QSize(420, 320));
    EXPECT_EQ(market_chart_size({400, 300}, QRect(0, 0, 300, 200)), QSize(420, 320));
    EXPECT_EQ(market_chart_size({0, 0}, std::nullopt), QSize(900, 630));
    EXPECT_EQ(market_chart_size({3000, 2000}, std::nullopt), QSize(2700, 1800));
}

TEST(MarketChartGeometry, CentresRoundingDownThenClamps)
{
    const QRect area(0, 0, 1920, 1040);
    EXPECT_EQ(market_chart_centre(QRect(100, 50, 1200, 800), {1080, 720}, area), QPoint(160, 90));
    // (401 - 420) / 2 rounds down to -10 before the clamp...
    EXPECT_EQ(market_chart_centre(QRect(0, 0, 401, 301), {420, 320}, std::nullopt), QPoint(-10, -10));
    // ...which then puts the window at the area's corner.
    EXPECT_EQ(market_chart_centre(QRect(0, 0, 401, 301), {420, 320}, area), QPoint(0, 0));
    EXPECT_EQ(market_chart_clamp({1500, 900}, {1080, 720}, area), QPoint(840, 320));
    EXPECT_EQ(market_chart_clamp({1500, 900}, {1080, 720}, std::nullopt), QPoint(1500, 900));
    // Larger than the area: the left and top edges win.
    EXPECT_EQ(market_chart_clamp({50, 50}, {500, 400}, QRect(10, 20, 300, 200)), QPoint(10, 20));
}

TEST(MarketChartGeometry, CanvasTextColourStaysReadableOnWhite)
{
    EXPECT_EQ(market_canvas_text_color("#ffffff").name(), "#333333");
    EXPECT_EQ(market_canvas_text_color("#cccccc").name(), "#333333");
    EXPECT_EQ(market_canvas_text_color("not a colour").name(), "#333333");
    EXPECT_EQ(market_canvas_text_color("#bbbbbb").name(), "#bbbbbb"); // luminance 187
    EXPECT_EQ(market_canvas_text_color("#1565c0").name(), "#1565c0");
}

TEST(MarketChartModel, KlineWindowClampsPanAndCount)
{
    struct Case {
        int total, count;
        std::optional<long long> pan;
        int off, len, bounded_count, stored_pan;
    };
    const Case cases[] = {
        {500, 60, 0, 440, 60, 60, 0},    {500, 60, 1000, 0, 60, 60, 440},
        {500, 60, -5, 440, 60, 60, 0},   {500, 60, std::nullopt, 440, 60, 60, 0},
        {30, 60, 0, 0, 30, 60, 0},       {500, 5, 0, 490, 10, 10, 0},
        {500, 400, 0, 200, 300, 300, 0}, {500, 60, 3, 437, 60, 60, 3},
        {0, 60, 7, 0, 0, 60, 0},
    };
    for (const Case& c : cases) {
        const KlineWindow w = market_kl_window(c.total, c.count, 300, c.pan);
        EXPECT_EQ(w.off, c.off) << c.total << " " << c.count;
        EXPECT_EQ(w.len, c.len) << c.total << " " << c.count;
        EXPECT_EQ(w.count, c.bounded_count);
        EXPECT_EQ(w.pan, c.stored_pan);
        EXPECT_EQ(w.n_total, c.total);
    }
}

TEST(MarketChartModel, TimeAndVolumeTexts)
{
    EXPECT_EQ(market_fmt_ktime("202401150930"), "09:30");
    EXPECT_EQ(market_fmt_ktime("202401150930", true), "2024-01-15 09:30");
    EXPECT_EQ(market_fmt_ktime("2025-01-02"), "2025-01-02");
    EXPECT_EQ(market_fmt_ktime("2025-01-02", true), "2025-01-02");
    EXPECT_EQ(market_fmt_ktime("20240115093"), "20240115093");
    EXPECT_EQ(market_fmt_ktime("2024011509301"), "2024011509301");

    EXPECT_EQ(market_fmt_vol(123456789), "1.23亿");
    EXPECT_EQ(market_fmt_vol(99999999), "10000.00万");
    EXPECT_EQ(market_fmt_vol(10000), "1.00万");
    EXPECT_EQ(market_fmt_vol(9999.7), "9999");
    EXPECT_EQ(market_fmt_vol(-3.7), "-3");
    EXPECT_EQ(market_fmt_vol(std::nan("")), "0");
}

TEST(MarketChartModel, TradingMinuteAxisGivesLunchNoRoom)
{
    struct Case {
        const char* t;
        std::optional<int> md, el;
    };
    const Case cases[] = {
        {"0930", 570, 0},  {"1130", 690, 120}, {"1300", 780, 120}, {"1500", 900, 240},
        {"1501", 901, {}}, {"1200", 720, {}},  {"0925", 565, {}},  {"930", {}, {}},
        {"09:30", {}, {}}, {"093000", 570, 0}, {"1007", 607, 37},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(market_minute_of_day(c.t), c.md) << c.t;
        EXPECT_EQ(market_elapsed_minute(market_minute_of_day(c.t)), c.el) << c.t;
    }
}

TEST(MarketChartModel, PublishedPaneGeometry)
{
    const MinuteGeometry m = market_minute_geometry(1000, 600);
    EXPECT_EQ(m.chartW, 888);
    EXPECT_EQ(m.volH, 120);
    EXPECT_EQ(m.volTop, 450);
    EXPECT_EQ(m.priceH, 398);
    const KlineGeometry k = market_kline_geometry(900, 600);
    EXPECT_EQ(k.priceH, 428);
    EXPECT_EQ(k.chartW, 788);
    EXPECT_EQ(k.volTop, 450);
    EXPECT_EQ(k.volH, 120);
}

TEST(MarketChartModel, KlineCrosshairPicksTheNearestSlotCentre)
{
    // Ten slots of 10 px from x = 0: centres at 5, 15, ...
    const KlineLayout l{0, 100, 10, 16, 400, 1, 2};
    EXPECT_EQ(market_kl_cross_index(-50, l), 0);
    EXPECT_EQ(market_kl_cross_index(500, l), 9);
    EXPECT_EQ(market_kl_cross_index(14, l), 1);
    EXPECT_EQ(market_kl_cross_index(9, l), 0);
    EXPECT_EQ(market_kl_cross_index(10, l), 0); // midpoint between 0 and 1: the even index
    EXPECT_EQ(market_kl_cross_index(20, l), 2); // midpoint between 1 and 2: the even index
    EXPECT_EQ(market_round_half_even(2.5), 2);
    EXPECT_EQ(market_round_half_even(-0.5), 0);
    EXPECT_EQ(market_round_half_even(1.5), 2);
}

TEST(MarketChartModel, IntradayCrosshairPicksTheNearestPoint)
{
    const IntradayLayout l{100, 200, 0, 20, 44, 300, 1, 2};
    const std::vector<std::optional<int>> els{0, std::nullopt, 10, 12, 20};
    EXPECT_EQ(market_minute_cross_index(100, l, els), 0);
    EXPECT_EQ(market_minute_cross_index(0, l, els), 0);   // left of the plot: e_first
    EXPECT_EQ(market_minute_cross_index(900, l, els), 4); // right of the plot: e_last
    EXPECT_EQ(market_minute_cross_index(210, l, els), 2); // ev 11: 10 and 12 tie, the earlier wins
    EXPECT_EQ(market_minute_cross_index(150, l, els), 0); // ev 5: 0 and 10 tie, the earlier wins
    EXPECT_EQ(market_minute_cross_index(150, l, {std::nullopt, std::nullopt}), std::nullopt);
    EXPECT_EQ(market_minute_cross_index(150, IntradayLayout{100, 0, 0, 20, 44, 300, 1, 2}, els), std::nullopt);
}

TEST(MarketChartModel, DragPansFromThePressAndWheelSteps)
{
    struct Case {
        int x, x0, pan0;
        double slot;
        int total, count;
        long long bars;
        int pan;
    };
    const Case cases[] = {
        {104, 100, 0, 10, 500, 60, 0, 0},              // less than half a slot
        {105, 100, 0, 10, 500, 60, 0, 0},              // exactly half: rounds to 0
        {115, 100, 0, 10, 500, 60, 2, 2},              // one and a half: 2
        {100 + 10000, 100, 0, 10, 500, 60, 1000, 440}, // past the oldest bar
        {0, 100, 3, 10, 500, 60, -10, 0},              // past the newest bar
        {130, 100, 0, 10, 30, 60, 3, 0},               // fewer bars than count: no pan
        {103, 100, 5, 0, 500, 60, 3, 8},               // no layout: 1 px per bar
    };
    for (const Case& c : cases) {
        const DragStep s = market_drag_pan(c.x, c.x0, c.pan0, c.slot, c.total, c.count, 300);
        EXPECT_EQ(s.bars, c.bars) << c.x;
        EXPECT_EQ(s.pan, c.pan) << c.x;
    }
    EXPECT_EQ(market_wheel_count(300, 120, 300), 300);
    EXPECT_EQ(market_wheel_count(60, 120, 300), 70);
    EXPECT_EQ(market_wheel_count(10, -120, 300), 10);
    EXPECT_EQ(market_wheel_count(60, 0, 300), 50);
}

} // namespace
} // namespace brindle
