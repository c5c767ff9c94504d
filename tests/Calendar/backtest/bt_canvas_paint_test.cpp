// Offscreen renders of the canvas (QWidget::grab): plot geometry and grid,
// the empty state, candle colours, bars with missing prices, the indicator
// band, the crosshair read-out and its panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include "Calendar/backtest/bt_canvas.h"
#include "Calendar/core/color_contrast.h"

namespace brindle {
namespace {

bool is_white_px(QRgb c)
{
    return qRed(c) == 255 && qGreen(c) == 255 && qBlue(c) == 255;
}

QImage render_canvas(BtCanvas& canvas)
{
    return canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void hover_at(QWidget& w, QPoint at)
{
    QMouseEvent e(QEvent::MouseMove, at, w.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

bt::BarRecord candle(std::int64_t date, double o, double h, double l, double c)
{
    bt::BarRecord b;
    b.date = date;
    b.open = o;
    b.high = h;
    b.low = l;
    b.close = c;
    return b;
}

TEST(BtCanvasPaint, NewCanvasIsPlainWhite)
{
    BtCanvas canvas;
    canvas.resize(200, 180);
    const QImage img = render_canvas(canvas);
    for (int y = 0; y < img.height(); y += 7)
        for (int x = 0; x < img.width(); x += 7)
            ASSERT_TRUE(is_white_px(img.pixel(x, y))) << x << "," << y;
}

TEST(BtCanvasPaint, MinimumSizePlotAndGridLines)
{
    BtCanvas canvas;
    canvas.resize(200, 180);
    canvas.set_data(BtChartMode::Line, {}, {}); // a mode with a plot but nothing to draw in it
    const QImage img = render_canvas(canvas);
    EXPECT_EQ(canvas.plot(), QRect(40, 30, 148, 114));
    // The grid lies on rows 58, 87, 115 and 144 (antialiasing may spill a
    // row upwards); every other row of the plot's middle column is white.
    std::vector<int> grid_rows;
    for (int y = 0; y < img.height(); ++y)
        if (!is_white_px(img.pixel(100, y)))
            grid_rows.push_back(y);
    for (int expected : {58, 87, 115, 144}) {
        const bool found = std::count(grid_rows.begin(), grid_rows.end(), expected)
            || std::count(grid_rows.begin(), grid_rows.end(), expected - 1);
        EXPECT_TRUE(found) << expected;
    }
    for (int y : grid_rows) {
        bool near = false;
        for (int expected : {58, 87, 115, 144})
            near = near || y == expected || y == expected - 1;
        EXPECT_TRUE(near) << "stray row " << y;
    }
}

TEST(BtCanvasPaint, TooSmallPlotDrawsOnlyBackgroundAndTitle)
{
    struct Case {
        QSize size;
        bool plot;
    };
    for (const Case& c :
         {Case{{63, 180}, true}, Case{{62, 180}, false}, Case{{200, 77}, true}, Case{{200, 76}, false}}) {
        BtCanvas canvas;
        canvas.setMinimumSize(0, 0);
        canvas.resize(c.size);
        canvas.set_data(BtChartMode::Bar, {"a"}, {1.0});
        render_canvas(canvas);
        EXPECT_EQ(canvas.plot().has_value(), c.plot) << c.size.width() << "x" << c.size.height();
    }
}

TEST(BtCanvasPaint, EmptyStateMessageIsShownTwice)
{
    BtCanvas canvas;
    canvas.resize(300, 200);
    canvas.clear_chart(QStringLiteral("暂无年回撤数据"));
    const QImage img = render_canvas(canvas);
    auto inked_rows = [&](int from, int to, auto pred) {
        int rows = 0;
        for (int y = from; y < to; ++y) {
            bool any = false;
            for (int x = 0; x < img.width(); ++x)
                any = any || pred(img.pixel(x, y));
            rows += any;
        }
        return rows;
    };
    auto dark = [](QRgb c) { return qGray(c) < 110; };                    // "#333333" heading
    auto grey = [](QRgb c) { return qGray(c) >= 110 && qGray(c) < 200; }; // "#999999" message
    EXPECT_GT(inked_rows(0, 30, dark), 0);
    EXPECT_GT(inked_rows(80, 120, grey), 0);
    EXPECT_EQ(inked_rows(80, 120, dark), 0);
    EXPECT_FALSE(canvas.plot().has_value());
}

TEST(BtCanvasPaint, CandleColourFollowsCloseAgainstOpen)
{
    BtCanvas canvas;
    canvas.resize(252, 234); // plot 200 x 168
    canvas.set_candle_bars(
        {candle(20240102, 10, 12, 9, 11.5), candle(20240103, 11.5, 12, 9, 9.5), candle(20240104, 10, 11, 9, 10)}, {});
    canvas.set_view(3, 0);
    const QImage img = render_canvas(canvas);
    ASSERT_EQ(canvas.body_rects().size(), 3u);
    const std::vector<QColor> expected = {QColor("#e53935"), QColor("#2e7d32"), QColor("#e53935")};
    for (std::size_t k = 0; k < 2; ++k) {
        const auto& r = canvas.body_rects()[k].second;
        const QColor got = img.pixelColor(static_cast<int>((r.x0 + r.x1) / 2), (r.y0 + r.y1) / 2);
        EXPECT_EQ(got.name(), expected[k].name()) << k;
    }
    // Open equal to close: a body 1 px high (2 px grown by the hit margin on each side).
    const auto& flat = canvas.body_rects()[2].second;
    EXPECT_EQ(flat.y1 - flat.y0, 3);
    // The price range is the padded range of the visible lows and highs.
    auto range = canvas.y_range();
    ASSERT_TRUE(range);
    EXPECT_DOUBLE_EQ(range->first, 9 - 0.24);
    EXPECT_DOUBLE_EQ(range->second, 12 + 0.24);
}

TEST(BtCanvasPaint, ABarWithAMissingPriceLeavesAnEmptySlotNotHalfAChart)
{
    BtCanvas canvas;
    canvas.resize(652, 400);
    bt::BarList bars;
    for (int i = 0; i < 20; ++i)
        bars.push_back(candle(20240101 + i, 10, 11, 9, 10.5));
    bars[7].high.reset();
    bars[12].close = std::nan("");
    bars[15].low = 1e6; // no candle reaches the price range through a bad bar
    bars[15].open = std::numeric_limits<double>::infinity();
    canvas.set_candle_bars(bars, {});
    render_canvas(canvas);
    std::vector<int> painted;
    for (const auto& [gi, r] : canvas.body_rects())
        painted.push_back(gi);
    EXPECT_EQ(painted.size(), 17u);
    EXPECT_EQ(std::count(painted.begin(), painted.end(), 7), 0);
    EXPECT_EQ(std::count(painted.begin(), painted.end(), 12), 0);
    EXPECT_EQ(painted.back(), 19);
    EXPECT_DOUBLE_EQ(canvas.y_range()->second, 11 + 0.16);
}

// Width of the reddish pixels in rows [top, bottom] around column cx.
int red_extent(const QImage& img, int cx, int top, int bottom)
{
    int lo = cx, hi = cx;
    bool any = false;
    for (int y = top; y <= bottom; ++y)
        for (int x = cx - 30; x <= cx + 30; ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 150 && c.blue() < 150) {
                lo = any ? std::min(lo, x) : x;
                hi = any ? std::max(hi, x) : x;
                any = true;
            }
        }
    return any ? hi - lo + 1 : 0;
}

TEST(BtCanvasPaint, BuysAtOnePriceSpreadSideBySide)
{
    BtCanvas canvas;
    canvas.resize(652, 400); // 60 candles on 600 px: slots of 10 px, marks with s = 7
    bt::BarList bars;
    for (int i = 0; i < 60; ++i)
        bars.push_back(candle(20240101 + i, 10, 11, 9, 10.5));
    canvas.set_candle_bars(bars,
                           {BtTradeRow{20LL, 0LL, std::string("B"), 9.0, 100.0},
                            BtTradeRow{40LL, 0LL, std::string("B"), 9.0, 100.0},
                            BtTradeRow{40LL, 0LL, std::string("B"), 9.0, 100.0}});
    canvas.set_view(60, 0);
    const QImage img = render_canvas(canvas);
    const double lo = canvas.y_range()->first;
    const double hi = canvas.y_range()->second;
    const QRect plot = *canvas.plot();
    const int y_low = plot.bottom() - static_cast<int>((9.0 - lo) / (hi - lo) * plot.height());
    // Below the wick only the marks are drawn: a triangle 2s + 2 = 16 px tall.
    const int single = red_extent(img, 40 + 20 * 10 + 5, y_low + 4, y_low + 14);
    const int twin = red_extent(img, 40 + 40 * 10 + 5, y_low + 4, y_low + 14);
    EXPECT_GE(single, 13);
    EXPECT_LE(single, 17);
    // Two marks 4.8 px apart: about 5 px wider than one.
    EXPECT_GE(twin - single, 3);
    EXPECT_LE(twin - single, 6);
    EXPECT_EQ(red_extent(img, 40 + 30 * 10 + 5, y_low + 4, y_low + 14), 0);
}

bt::IndicatorDisplaySeries macd_like(int n)
{
    bt::IndicatorDisplaySeries ind;
    ind.label = "MACD(12,26,9)";
    bt::Series dif, dea, hist;
    for (int i = 0; i < n; ++i) {
        dif.push_back(std::sin(i / 5.0));
        dea.push_back(std::sin((i - 2) / 5.0));
        hist.push_back(2 * (dif.back() - dea.back()));
    }
    ind.sub = {{"DIF", dif, "#1976d2"}, {"DEA", dea, "#f9a825"}};
    ind.hist = hist;
    ind.refs = {{0.0, "#cccccc", "0"}};
    ind.overlay = {{"MA5", bt::Series(n, 10.2), "#6a1b9a"}};
    return ind;
}

TEST(BtCanvasPaint, IndicatorBandOnlyForOscillators)
{
    BtCanvas canvas;
    canvas.resize(652, 466); // plot 600 x 400
    bt::BarList bars;
    for (int i = 0; i < 80; ++i)
        bars.push_back(candle(20240101 + i, 10, 11, 9, 10.5));
    canvas.set_candle_bars(bars, {});
    canvas.set_ind_data(macd_like(80));
    const QImage img = render_canvas(canvas);
    EXPECT_EQ(canvas.full_plot(), QRect(40, 30, 600, 400));
    ASSERT_TRUE(canvas.ind_rect());
    EXPECT_EQ(*canvas.ind_rect(), QRect(40, 318, 600, 112));
    // Histogram columns are drawn inside the band.
    int coloured = 0;
    for (int y = canvas.ind_rect()->top() + 15; y <= canvas.ind_rect()->bottom(); ++y)
        for (int x = 60; x < 620; x += 3) {
            const QColor c = img.pixelColor(x, y);
            coloured += c.red() != c.green() || c.green() != c.blue();
        }
    EXPECT_GT(coloured, 50);

    auto overlay_only = macd_like(80);
    overlay_only.sub.clear();
    overlay_only.hist.clear();
    canvas.set_ind_data(overlay_only);
    render_canvas(canvas);
    EXPECT_FALSE(canvas.ind_rect());
}

TEST(BtCanvasPaint, ReadoutListsTradesInExecutionOrderWithVolume)
{
    BtCanvas canvas;
    bt::BarList bars = {candle(20240102, 10, 10.5, 9.8, 10.2), candle(20240103, 10.2, 10.6, 10.0, 10.1)};
    bars[1].pre_close = 10.0;
    canvas.set_candle_bars(
        bars,
        {BtTradeRow{1LL, 0LL, std::string("B"), 10.3, 1300.0}, BtTradeRow{1LL, 0LL, std::string("B"), 10.2, 200.0},
         BtTradeRow{1LL, 0LL, std::string("S"), 10.4, 1500.0}, BtTradeRow{0LL, 0LL, std::string("B"), 10.1}});
    auto lines = canvas.readout_lines(1);
    QStringList texts;
    for (const auto& [text, colour] : lines)
        texts << text;
    EXPECT_EQ(texts,
              (QStringList{"20240103", "最高 10.60  +6.00%", "最低 10.00  0.00%", "收盘 10.10  +1.00%",
                           "买入价 10.30  买1,300  持仓1,300", "买入价 10.20  买200  持仓1,500",
                           "卖出价 10.40  卖1,500  持仓0", "交易量 3,000(共30手)", "悬停实体查看当日分时"}));
    EXPECT_EQ(lines[3].second.name(), "#e53935");
    EXPECT_EQ(lines[6].second.name(), "#388e3c");

    // First bar without pre_close: no changes; a trade without shares has
    // no volume line but keeps the hint.
    canvas.set_allow_minute(true);
    texts.clear();
    for (const auto& [text, colour] : canvas.readout_lines(0))
        texts << text;
    EXPECT_EQ(texts,
              (QStringList{"20240102", "最高 10.50  ", "最低 9.80  ", "收盘 10.20  ", "买入价 10.10  持仓0",
                           "悬停实体查看当日分时"}));
    canvas.set_allow_minute(false);
    EXPECT_EQ(canvas.readout_lines(0).back().first, "买入价 10.10  持仓0");
    EXPECT_TRUE(canvas.readout_lines(2).empty());
}

TEST(BtCanvasPaint, HoverDrawsThePanelInsideTheCanvas)
{
    BtCanvas canvas;
    canvas.resize(652, 466);
    bt::BarList bars;
    for (int i = 0; i < 80; ++i)
        bars.push_back(candle(20240101 + i, 10, 11, 9, 10.5));
    canvas.set_candle_bars(bars, {BtTradeRow{79LL, 0LL, std::string("B"), 10.0, 100.0}});
    canvas.set_ind_data(macd_like(80));
    render_canvas(canvas);
    for (QPoint at : {QPoint(100, 100), QPoint(630, 100), QPoint(100, 420), QPoint(635, 455)}) {
        hover_at(canvas, at);
        render_canvas(canvas);
        ASSERT_TRUE(canvas.last_panel_rect()) << at.x() << "," << at.y();
        const QRect panel = *canvas.last_panel_rect();
        EXPECT_TRUE(canvas.rect().contains(panel)) << at.x() << "," << at.y();
        EXPECT_FALSE(panel.contains(at)) << at.x() << "," << at.y();
    }
}

// The crosshair's price tag keeps its orange; the price on it reads at 3:1
// (white, the drawing's own colour, reads at 2:1 there).
TEST(BtCanvasPaint, CrosshairPriceReadsOnItsOrangeTag)
{
    BtCanvas canvas;
    canvas.resize(652, 466);
    bt::BarList bars;
    for (int i = 0; i < 80; ++i)
        bars.push_back(candle(20240101 + i, 10, 11, 9, 10.5));
    canvas.set_candle_bars(bars, {});
    render_canvas(canvas);
    hover_at(canvas, QPoint(100, 100));
    const QImage img = render_canvas(canvas);
    const QColor orange = _composed_over(QColor(255, 152, 0, 235), Qt::white);
    const auto is_tag = [&](QRgb px) {
        return std::abs(qRed(px) - orange.red()) <= 2 && std::abs(qGreen(px) - orange.green()) <= 2
            && std::abs(qBlue(px) - orange.blue()) <= 2;
    };
    QRect tag;
    for (int y = 80; y < 120; ++y)
        for (int x = img.width() / 2; x < img.width(); ++x)
            if (is_tag(img.pixel(x, y)))
                tag |= QRect(x, y, 1, 1);
    ASSERT_GT(tag.width(), 20);
    ASSERT_GT(tag.height(), 8);
    double best = 0;
    for (int y = tag.top(); y <= tag.bottom(); ++y)
        for (int x = tag.left(); x <= tag.right(); ++x)
            best = std::max(best, _contrast_ratio(QColor(img.pixel(x, y)), orange));
    EXPECT_GE(best, 3.0);
}

TEST(BtCanvasPaint, LineChartWithShortDatesStillDraws)
{
    BtCanvas canvas;
    canvas.resize(400, 300);
    canvas.set_data(BtChartMode::Line, {"20240101"}, {1.0, 2.0, std::nullopt, 1.5},
                    {.extra = {0.5, 0.6, 0.7, 0.8}, .right_series = {0.0, 1.0, 2.0, 3.0}});
    const QImage img = render_canvas(canvas);
    // The main line is blue somewhere in the plot.
    int blue = 0;
    for (int y = 30; y < 264; ++y)
        for (int x = 40; x < 388; ++x) {
            const QColor c = img.pixelColor(x, y);
            blue += c.blue() > 150 && c.red() < 100;
        }
    EXPECT_GT(blue, 20);
}

} // namespace
} // namespace brindle
