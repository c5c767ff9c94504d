// The two chart painters offscreen: what they publish for the mouse
// handler, the price range, averages, markers, time labels, crosshair
// texts, and bad input that must be skipped rather than read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Calendar/core/color_contrast.h"
#include "market/market_kline_painter.h"
#include "market/market_minute_painter.h"

namespace brindle {
namespace {

std::vector<IntradayPoint> session_day(int last_md)
{
    std::vector<IntradayPoint> pts;
    double vol = 0;
    for (int md = 570; md <= last_md; ++md) {
        if (md > 690 && md < 780)
            continue;
        vol += 100;
        pts.push_back({QString::asprintf("%02d%02d", md / 60, md % 60), 10.0 + (md % 7) * 0.01, vol, vol * 100 * 10.0});
    }
    return pts;
}

std::vector<QString> label_texts(const MinuteChartScene& sc)
{
    std::vector<QString> out;
    for (const auto& [t, x] : sc.time_labels)
        out.push_back(t);
    return out;
}

TEST(MarketMinutePainter, NothingWithoutAPointInTheSessions)
{
    std::vector<IntradayPoint> pts;
    MinuteChartInput in{&pts};
    EXPECT_FALSE(market_paint_minute(in, 1000, 600, nullptr));
    pts = {{"0925", 10, 1, 1000}};
    EXPECT_FALSE(market_paint_minute(in, 1000, 600, nullptr));
    in.pts = nullptr;
    EXPECT_FALSE(market_paint_minute(in, 1000, 600, nullptr));
}

TEST(MarketMinutePainter, WholeDayPublishesLayoutAndLabels)
{
    const std::vector<IntradayPoint> pts = session_day(900);
    MinuteChartScene sc;
    const auto img = market_paint_minute({&pts, 10.0, "平安银行", "sz000001"}, 1000, 600, &sc);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->size(), QSize(1000, 600));
    EXPECT_EQ(sc.layout.padL, 56);
    EXPECT_EQ(sc.layout.chartW, 888);
    EXPECT_EQ(sc.layout.padT, 44);
    EXPECT_EQ(sc.layout.priceH, 398);
    EXPECT_EQ(sc.layout.e_first, 0);
    EXPECT_EQ(sc.layout.e_last, 240);
    EXPECT_EQ(sc.els.size(), pts.size());
    EXPECT_EQ(label_texts(sc), (std::vector<QString>{"09:30", "10:30", "11:30", "14:00", "15:00"}));
    EXPECT_EQ(sc.avg_vertices, static_cast<int>(pts.size()));
    EXPECT_TRUE(sc.info.empty());
}

TEST(MarketMinutePainter, PartialMorningFillsTheWidth)
{
    const std::vector<IntradayPoint> pts = session_day(607); // 09:30 .. 10:07
    MinuteChartScene sc;
    ASSERT_TRUE(market_paint_minute({&pts, 10.0}, 1000, 600, &sc));
    EXPECT_EQ(sc.layout.e_last, 37);
    EXPECT_EQ(label_texts(sc), (std::vector<QString>{"09:30", "10:07"}));
    EXPECT_GT(sc.time_labels[1].second, 900); // centred on the right edge of the panes
}

TEST(MarketMinutePainter, IndexHasNoAverageAndFlatDayIsPadded)
{
    // Averages far below the price would widen a stock's range, not an index's.
    const std::vector<IntradayPoint> pts{{"0930", 10, 100, 1000}, {"0931", 10, 200, 2000}};
    MinuteChartScene idx;
    ASSERT_TRUE(market_paint_minute({&pts, 10.0, "上证指数", "sh000001"}, 1000, 600, &idx));
    EXPECT_TRUE(idx.is_index);
    EXPECT_EQ(idx.avg_vertices, 0);
    EXPECT_NEAR(idx.layout.minP, 9.984, 1e-9);
    EXPECT_NEAR(idx.layout.maxP, 10.016, 1e-9);
    MinuteChartScene stock;
    ASSERT_TRUE(market_paint_minute({&pts, 10.0, "某股", "sz000002"}, 1000, 600, &stock));
    EXPECT_FALSE(stock.is_index);
    EXPECT_LT(stock.layout.minP, 1.0); // avg = 1000 / (100 * 100) = 0.1
    EXPECT_TRUE(market_is_index("", "sz399001"));
    EXPECT_TRUE(market_is_index("", "sh399001"));
    EXPECT_FALSE(market_is_index("", "sz000001"));
}

TEST(MarketMinutePainter, PointOutsideTheSessionsCountsForRangeAndHigh)
{
    const std::vector<IntradayPoint> pts{
        {"0925", 12, 100, 120000}, {"0930", 10, 200, 220000}, {"0931", 10.5, 300, 320000}};
    MinuteChartScene sc;
    ASSERT_TRUE(market_paint_minute({&pts, 10.0}, 1000, 600, &sc));
    EXPECT_EQ(sc.high_index, 0);
    EXPECT_EQ(sc.low_index, 1);
    EXPECT_GT(sc.layout.maxP, 12.0);
    EXPECT_FALSE(sc.els[0]);
    EXPECT_EQ(sc.layout.e_first, 0);
}

TEST(MarketMinutePainter, MissingCumulativeFieldsCarryAndBadPricesAreSkipped)
{
    const double nan = std::nan("");
    const std::vector<IntradayPoint> pts{{"0930", 10, 0, 0},
                                         {"0931", 10.2, 100, 102000},
                                         {"0932", 10.4, nan, nan},
                                         {"0933", nan, 300, 310000},
                                         {"0934", 10.1, 400, 410000}};
    MinuteChartScene sc;
    MinuteChartInput in{&pts, std::nullopt};
    in.cross_idx = 3; // the bad point: no crosshair, no crash
    ASSERT_TRUE(market_paint_minute(in, 1000, 600, &sc));
    EXPECT_DOUBLE_EQ(sc.points[0].avg, 10.0); // nothing traded yet: its own price
    EXPECT_DOUBLE_EQ(sc.points[2].vol, 0.0);
    EXPECT_DOUBLE_EQ(sc.points[2].avg, sc.points[1].avg);
    EXPECT_FALSE(sc.els[3]);
    EXPECT_TRUE(std::isfinite(sc.layout.minP) && std::isfinite(sc.layout.maxP));
    EXPECT_TRUE(sc.info.empty());
    in.cross_idx = 99;
    ASSERT_TRUE(market_paint_minute(in, 1000, 600, &sc));
    EXPECT_TRUE(sc.info.empty());
}

TEST(MarketMinutePainter, CrosshairTexts)
{
    const std::vector<IntradayPoint> pts{{"0930", 10, 12345, 1234500 * 10.0}, {"0931", 10.5, 12345 + 9999.6, 0}};
    MinuteChartInput in{&pts, 10.0};
    in.cross_idx = 0;
    MinuteChartScene sc;
    ASSERT_TRUE(market_paint_minute(in, 1000, 600, &sc));
    EXPECT_EQ(sc.info, (std::vector<QString>{"09:30", "价格 10.00", "涨幅 +0.00%", "成交量 1.23万"}));
    in.cross_idx = 1;
    ASSERT_TRUE(market_paint_minute(in, 1000, 600, &sc));
    EXPECT_EQ(sc.info[2], "涨幅 +5.00%");
    EXPECT_EQ(sc.info[3], "成交量 9999");
}

TEST(MarketChartTexts, APriceJustBelowThePreviousCloseReadsPlusZero)
{
    const std::vector<IntradayPoint> pts{{"0930", 10, 100, 1000}, {"0931", 9.9999, 200, 2000}};
    MinuteChartInput in{&pts, 10.0};
    in.cross_idx = 1;
    MinuteChartScene sc;
    ASSERT_TRUE(market_paint_minute(in, 1000, 600, &sc));
    EXPECT_EQ(sc.info[2], "涨幅 +0.00%");
    EXPECT_EQ(market_fmt_pct(-0.004), "+0.00%");
    EXPECT_EQ(market_fmt_pct(-0.004, false), "0.00%");
    EXPECT_EQ(market_fmt_pct(-0.006), "-0.01%");
}

TEST(MarketKlinePainter, MinuteBarsOverSeveralDaysShowTheDayOnTheAxis)
{
    const auto bars = [](const std::vector<QString>& stamps) {
        KlineRows rows;
        for (const QString& s : stamps)
            rows.push_back({s, 10, 10.1, 10.2, 9.9, 1000});
        return rows;
    };
    const struct {
        KlineRows rows;
        std::vector<QString> axis;
    } cases[] = {
        {bars({"202412161455", "202412170930", "202412171000"}), {"12-16 14:55", "12-17 09:30", "12-17 10:00"}},
        {bars({"202412170930", "202412171000", "202412171030"}), {"09:30", "10:00", "10:30"}},
        {bars({"2024-12-16", "2024-12-17", "2024-12-18"}), {"2024-12-16", "2024-12-17", "2024-12-18"}},
    };
    for (const auto& c : cases) {
        KlineChartInput in{&c.rows, market_kl_window(3, 60, 300, 0)};
        KlineChartScene sc;
        ASSERT_TRUE(market_paint_kline(in, 900, 500, &sc));
        EXPECT_EQ(sc.axis, c.axis) << c.rows.front().date.toStdString();
    }
}

KlineRows kline_rows(int n, double base = 10.0)
{
    KlineRows rows;
    for (int i = 0; i < n; ++i) {
        const double c = base + (i % 10) * 0.1;
        rows.push_back({QString::asprintf("2024-%02d-%02d", 1 + i / 28 % 12, 1 + i % 28), c - 0.05, c, c + 0.2, c - 0.2,
                        1000.0 + i});
    }
    return rows;
}

KlineChartInput kline_input(const KlineRows& rows, int count)
{
    return {&rows, market_kl_window(static_cast<int>(rows.size()), count, 300, 0)};
}

int defined(const std::vector<std::optional<double>>& v)
{
    return static_cast<int>(std::count_if(v.begin(), v.end(), [](const auto& x) { return x.has_value(); }));
}

TEST(MarketKlinePainter, PublishesLayoutAndAveragesOverAllRows)
{
    const KlineRows rows = kline_rows(300);
    KlineChartScene sc;
    ASSERT_TRUE(market_paint_kline(kline_input(rows, 300), 900, 600, &sc));
    EXPECT_EQ(sc.layout.padL, 56);
    EXPECT_EQ(sc.layout.chartW, 788);
    EXPECT_EQ(sc.layout.n, 300);
    EXPECT_EQ(sc.layout.padT, 16);
    EXPECT_EQ(sc.layout.volTop, 450);
    EXPECT_EQ(defined(sc.ma[3]), 51); // MA250 on the last 51 of 300 bars
    EXPECT_EQ(defined(sc.ma[0]), 296);
    // Sixty visible bars at the end: MA250 still only on its last 51.
    ASSERT_TRUE(market_paint_kline(kline_input(rows, 60), 900, 600, &sc));
    EXPECT_EQ(sc.layout.n, 60);
    EXPECT_EQ(defined(sc.ma[3]), 51);
    EXPECT_EQ(defined(sc.ma[0]), 60);
    const KlineRows short_rows = kline_rows(249);
    ASSERT_TRUE(market_paint_kline(kline_input(short_rows, 300), 900, 600, &sc));
    EXPECT_EQ(defined(sc.ma[3]), 0);
}

TEST(MarketKlinePainter, AveragesOfASliceMatchTheWholeSeries)
{
    KlineRows rows = kline_rows(400);
    rows[100].close = std::nan("");
    for (const int m : MARKET_MA_PERIODS) {
        for (const auto& [off, len] : {std::pair{0, 400}, {350, 50}, {95, 30}, {0, 3}}) {
            const auto got = market_moving_average(rows, m, off, len);
            ASSERT_EQ(got.size(), static_cast<size_t>(len));
            for (int i = 0; i < len; ++i) {
                const int j = off + i;
                std::optional<double> want;
                if (j >= m - 1 && !(j >= 100 && j - m + 1 <= 100)) {
                    double sum = 0;
                    for (int k = j - m + 1; k <= j; ++k)
                        sum += rows[k].close;
                    want = sum / m;
                }
                ASSERT_EQ(got[i].has_value(), want.has_value()) << m << " " << j;
                if (want)
                    EXPECT_NEAR(*got[i], *want, 1e-9) << m << " " << j;
            }
        }
    }
}

TEST(MarketKlinePainter, FarAverageStretchesTheScale)
{
    KlineRows rows;
    for (int i = 0; i < 260; ++i)
        rows.push_back({"2024-01-01", 100, 100, 101, 99, 1});
    for (int i = 0; i < 10; ++i)
        rows.push_back({"2024-02-01", 10, 10, 10.5, 9.5, 1});
    KlineChartScene sc;
    ASSERT_TRUE(market_paint_kline(kline_input(rows, 10), 900, 600, &sc));
    EXPECT_GT(sc.layout.maxP, 90.0); // MA250 near 96 is in view
}

TEST(MarketKlinePainter, FlatSeriesTiesAndCandleColour)
{
    KlineRows rows(12, KlineRow{"2024-01-02", 10, 10, 10, 10, 0});
    KlineChartScene sc;
    ASSERT_TRUE(market_paint_kline(kline_input(rows, 60), 900, 600, &sc));
    EXPECT_NEAR(sc.layout.minP, 9.99, 1e-9);
    EXPECT_NEAR(sc.layout.maxP, 10.01, 1e-9);
    EXPECT_EQ(sc.high_index, 0); // all equal: the earliest bar
    EXPECT_EQ(sc.low_index, 0);

    rows = {{"2024-01-02", 10, 11, 12, 9, 5}, {"2024-01-03", 11, 10, 12, 9.5, 5}, {"2024-01-04", 10, 10.5, 11, 9, 5}};
    const auto img = market_paint_kline(kline_input(rows, 60), 900, 600, &sc);
    ASSERT_TRUE(img);
    EXPECT_EQ(sc.high_index, 0);
    EXPECT_EQ(sc.low_index, 0);
    // Bar 1 falls: its body centre is in the fall colour; bar 0 rises.
    const double slot = 788.0 / 3;
    const int x1 = static_cast<int>(56 + slot + slot / 2);
    const int x0 = static_cast<int>(56 + slot / 2);
    const auto y_of = [&](double p) {
        return static_cast<int>(16 + (1 - (p - sc.layout.minP) / (sc.layout.maxP - sc.layout.minP)) * 428);
    };
    EXPECT_EQ(img->pixelColor(x1 + 5, y_of(10.5)).name(), "#2e7d32");
    EXPECT_EQ(img->pixelColor(x0 + 5, y_of(10.5)).name(), "#e53935");
}

// Volume bars blended with white beforehand (bars a pixel or more apart)
// look as the half-transparent ones do.
TEST(MarketKlinePainter, VolumeBarsAreHalfTheirColourOnWhite)
{
    const KlineRows rows = kline_rows(300); // every bar closes up; the last has the most volume
    for (const int count : {60, 300}) {
        KlineChartScene sc;
        const auto img = market_paint_kline(kline_input(rows, count), 1920, 1080, &sc);
        ASSERT_TRUE(img);
        const KlineGeometry g = market_kline_geometry(1920, 1080);
        const double slot = static_cast<double>(g.chartW) / count;
        const int x = static_cast<int>(g.padL + (count - 1) * slot + slot / 2);
        const QColor c = img->pixelColor(x, g.volTop + g.volH - 2);
        SCOPED_TRACE(count);
        EXPECT_NEAR(c.red(), (0xe5 + 255) / 2, 2);
        EXPECT_NEAR(c.green(), (0x39 + 255) / 2, 2);
        EXPECT_NEAR(c.blue(), (0x35 + 255) / 2, 2);
    }
}

TEST(MarketKlinePainter, CrosshairInformation)
{
    const KlineRows rows{{"202401150930", 10, 10, 10.2, 9.9, 123456789}, {"202401150935", 10, 10.5, 10.6, 9.9, 0}};
    KlineChartInput in = kline_input(rows, 60);
    in.cross_idx = 0;
    KlineChartScene sc;
    ASSERT_TRUE(market_paint_kline(in, 900, 600, &sc));
    EXPECT_EQ(sc.info,
              (std::vector<QString>{"时间 2024-01-15 09:30", "开 10.00  收 10.00", "高 10.20  低 9.90",
                                    "量 1.23亿  涨幅 +0.00%"}));
    in.cross_idx = 1;
    ASSERT_TRUE(market_paint_kline(in, 900, 600, &sc));
    EXPECT_EQ(sc.info[3], "量 0  涨幅 +5.00%");
    in.cross_idx = 2; // outside the visible bars
    ASSERT_TRUE(market_paint_kline(in, 900, 600, &sc));
    EXPECT_TRUE(sc.info.empty());
}

// The information lines and the price tag at the crosshair's line stand on
// boxes of the chart's ground: the candles and average lines under them no
// longer show through the text, also where the tag sits inside the chart at
// its right edge.
TEST(MarketKlinePainter, CrosshairTextsStandOnTheirBoxes)
{
    const KlineRows rows = kline_rows(300);
    KlineChartInput in = kline_input(rows, 60);
    KlineChartScene sc;
    const auto base = market_paint_kline_base(in, 900, 600, &sc);
    ASSERT_TRUE(base);
    const KlineGeometry g = market_kline_geometry(900, 600);
    // At the height of the rising last bars' closes, where the tag, too
    // wide for the right margin, lies over them.
    in.cross_idx = 20;
    in.cross_y = g.padT + static_cast<int>((sc.layout.maxP - 10.6) / (sc.layout.maxP - sc.layout.minP) * g.priceH);
    const auto img = market_paint_kline(in, 900, 600, &sc);
    ASSERT_TRUE(img);
    const auto coloured = [](const QColor& c) {
        const int hi = std::max({c.red(), c.green(), c.blue()});
        const int lo = std::min({c.red(), c.green(), c.blue()});
        return hi - lo > 40; // a candle's red or green, not white or the grey text
    };
    for (const auto& [what, box] : {std::pair{"the readout", sc.info_box}, std::pair{"the price tag", sc.tag_box}}) {
        SCOPED_TRACE(what);
        const QRect inside = box.adjusted(1, 1, -1, -1);
        ASSERT_FALSE(inside.isEmpty());
        ASSERT_TRUE(img->rect().contains(box));
        int covered = 0;
        int showing = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x) {
                covered += coloured(base->pixelColor(x, y));
                showing += coloured(img->pixelColor(x, y));
            }
        EXPECT_GT(covered, 20) << "the box lies over the candles";
        EXPECT_EQ(showing, 0);
    }
    EXPECT_LT(sc.tag_box.right(), g.padL + g.chartW);

    in.cross_idx = -1;
    ASSERT_TRUE(market_paint_kline(in, 900, 600, &sc));
    EXPECT_TRUE(sc.info_box.isEmpty());
    EXPECT_TRUE(sc.tag_box.isEmpty());
}

// The drawn pixel inside `box` that stands out most from the ground drawn at
// its top-left corner (inside a frame), as a contrast ratio.
double sharpest_text_in(const QImage& img, const QRect& box)
{
    const QColor ground = img.pixelColor(box.left() + 1, box.top() + 1);
    double best = 0.0;
    for (int y = box.top() + 1; y < box.bottom(); ++y)
        for (int x = box.left() + 1; x < box.right(); ++x)
            best = std::max(best, _contrast_ratio(img.pixelColor(x, y), ground));
    return best;
}

// The read-out and the price tag of one crosshair's picture: apart, inside
// it, each readable on what is drawn behind it.
void expect_readout_clear_of_tag(const QImage& img, const QRect& info, const QRect& tag)
{
    ASSERT_FALSE(info.isEmpty());
    ASSERT_FALSE(tag.isEmpty());
    EXPECT_FALSE(info.intersects(tag)) << info.x() << "," << info.y() << " / " << tag.x() << "," << tag.y();
    EXPECT_TRUE(img.rect().contains(info));
    EXPECT_TRUE(img.rect().contains(tag));
    EXPECT_GE(sharpest_text_in(img, tag), kReadableContrast);
    EXPECT_GE(sharpest_text_in(img, info), kReadableContrast);
}

// The crosshair of `in` drawn over `base` on every `step`th point of
// [first, last) at seven heights of the price pane [top, top + height].
template <class Input, class Scene, class Paint>
void sweep_crosshair(const QImage& base, Input in, Scene& scene, int first, int last, int step, int top, int height,
                     Paint paint)
{
    for (int i = first; i < last; i += step)
        for (int y = top; y <= top + height; y += height / 6) {
            SCOPED_TRACE(testing::Message() << "point " << i << " at y " << y);
            in.cross_idx = i;
            in.cross_y = y;
            QImage img = base;
            paint(img, in, scene);
            expect_readout_clear_of_tag(img, scene.info_box, scene.tag_box);
        }
}

// Wherever the pointer stands, near the right edge above all, where the tag
// lies inside the chart, the read-out and the price tag are drawn apart, each
// inside the picture and readable on what is drawn behind it.
TEST(MarketChartTexts, TheReadOutNeverCoversThePriceTag)
{
    const KlineRows rows = kline_rows(300);
    const KlineChartInput kin = kline_input(rows, 60);
    KlineChartScene ksc;
    const auto kbase = market_paint_kline_base(kin, 900, 600, &ksc);
    ASSERT_TRUE(kbase);
    const KlineGeometry kg = market_kline_geometry(900, 600);
    sweep_crosshair(*kbase, kin, ksc, 30, 60, 3, kg.padT, kg.priceH, market_paint_kline_crosshair);

    const std::vector<IntradayPoint> pts = session_day(900);
    const MinuteChartInput min{&pts, 10.0};
    MinuteChartScene msc;
    const auto mbase = market_paint_minute_base(min, 1000, 600, &msc);
    ASSERT_TRUE(mbase);
    const MinuteGeometry mg = market_minute_geometry(1000, 600);
    const int n = static_cast<int>(pts.size());
    sweep_crosshair(*mbase, min, msc, n - 60, n, 6, mg.padT, mg.priceH, market_paint_minute_crosshair);
}

TEST(MarketKlinePainter, BadRowsAndWindowsAreSkipped)
{
    KlineRows rows = kline_rows(30);
    rows[29].high = std::nan("");
    rows[28].volume = std::nan("");
    KlineChartInput in = kline_input(rows, 60);
    in.cross_idx = 29;
    KlineChartScene sc;
    ASSERT_TRUE(market_paint_kline(in, 900, 600, &sc));
    EXPECT_TRUE(std::isfinite(sc.layout.maxP));
    EXPECT_NE(sc.high_index, 29);
    EXPECT_TRUE(sc.info.empty());
    // A window made for more rows than given paints nothing.
    in.window = market_kl_window(500, 60, 300, 0);
    EXPECT_FALSE(market_paint_kline(in, 900, 600, &sc));
    const KlineRows empty;
    EXPECT_FALSE(market_paint_kline(kline_input(empty, 60), 900, 600, &sc));
}

} // namespace
} // namespace brindle
