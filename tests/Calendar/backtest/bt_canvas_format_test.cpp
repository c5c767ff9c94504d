// The canvas's texts and geometry rules as tables: number formats, axis
// dates, value ranges, the indicator split, mark sizes and spreading, and
// where the floating panel goes near the widget's edges.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Calendar/backtest/bt_canvas_format.h"
#include "bt_core/indicator_display.h"

namespace brindle {
namespace {

TEST(BtCanvasFormat, SharesLotsAndPercentages)
{
    const std::vector<std::pair<double, QString>> shares = {{1300, "1,300"},
                                                            {1300.5, "1,300.50"},
                                                            {1234567, "1,234,567"},
                                                            {1234.5, "1,234.50"},
                                                            {0, "0"},
                                                            {-2500, "-2,500"},
                                                            {99, "99"}};
    for (const auto& [v, text] : shares)
        EXPECT_EQ(_fmt_shares(v), text) << v;
    const std::vector<std::pair<double, QString>> lots = {
        {1300, "13手"}, {1350, "13.50手"}, {100, "1手"},   {99, "99股"}, {150, "1.50手"},
        {50, "50股"},   {0, "0股"},        {-50, "-50股"}, {2.5, "2股"}, {3.5, "4股"}};
    for (const auto& [v, text] : lots)
        EXPECT_EQ(_fmt_lots(v), text) << v;
    EXPECT_EQ(_fmt_shares(QStringLiteral("abc")), "abc");
    EXPECT_EQ(_fmt_shares(QStringLiteral("1300")), "1,300");
    EXPECT_EQ(_fmt_lots(QStringLiteral("n/a")), "n/a");
    EXPECT_EQ(_fmt_shares(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(_fmt_lots(std::nan("")), "nan");

    EXPECT_EQ(_fmt_pct(0.0231), "+2.31%");
    EXPECT_EQ(_fmt_pct(-0.5), "-50.00%");
    EXPECT_EQ(_fmt_pct(1e-12), "0.00%");
    EXPECT_EQ(_fmt_pct(std::nullopt), "");
}

TEST(BtCanvasFormat, AxisDatesAndValueRange)
{
    const std::vector<std::pair<QString, QString>> dates = {{"2024-01-15", "01-15"},   {"2024-01-15 09:30", "01-15"},
                                                            {"202401150930", "01-15"}, {"20240115", "01-15"},
                                                            {"2024", "2024"},          {"2024-1-5", "2024-1-5"}};
    for (const auto& [in, out] : dates)
        EXPECT_EQ(_axis_date_label(in), out) << in.toStdString();

    const std::vector<std::pair<QString, QString>> hover_dates = {{"202401150930", "2024-01-15"},
                                                                  {"2024-01-15", "2024-01-15"},
                                                                  {"2024/01/15", "2024/01/15"},
                                                                  {"2024", "2024"},
                                                                  {"", ""}};
    for (const auto& [in, out] : hover_dates)
        EXPECT_EQ(bt_hover_date_label(in), out) << in.toStdString();

    // Line hover snaps to the nearest point; halfway goes to the even index.
    const std::vector<std::pair<int, int>> hover_index = {{150, 2}, {250, 2}, {350, 4}, {-30, 0}, {5000, 9}, {120, 1}};
    for (auto [dx, j] : hover_index)
        EXPECT_EQ(bt_line_hover_index(40 + dx, 40, 100.0, 10), j) << dx;

    auto [lo, hi] = _y_scale(5, 5);
    EXPECT_DOUBLE_EQ(lo, 4.92);
    EXPECT_DOUBLE_EQ(hi, 6.08);
    std::tie(lo, hi) = _y_scale(0, 100);
    EXPECT_DOUBLE_EQ(lo, -8);
    EXPECT_DOUBLE_EQ(hi, 108);
    // Five entries of 100: the left labels of a line or bar chart.
    std::tie(lo, hi) = _y_scale(100, 100);
    QStringList labels;
    for (int k = 0; k <= 4; ++k)
        labels << QString::asprintf("%.2f", hi - (hi - lo) * k / 4.0);
    EXPECT_EQ(labels, (QStringList{"101.08", "100.79", "100.50", "100.21", "99.92"}));
}

TEST(BtCanvasFormat, IndicatorSplitTakesTheBottomOfThePlot)
{
    struct Case {
        int height;
        bool pane;
        int candle_h;
        int pane_h;
    };
    const std::vector<Case> cases = {
        {400, true, 282, 112}, {96, true, 64, 26}, {95, false, 95, 0}, {114, true, 77, 31}};
    for (const auto& c : cases) {
        const QRect plot(40, 30, 600, c.height);
        auto [candles, pane] = bt_split_plot(plot, true);
        EXPECT_EQ(candles.height(), c.candle_h) << c.height;
        EXPECT_EQ(candles.topLeft(), plot.topLeft());
        EXPECT_EQ(candles.width(), plot.width());
        ASSERT_EQ(pane.has_value(), c.pane) << c.height;
        if (!pane)
            continue;
        EXPECT_EQ(pane->height(), c.pane_h);
        EXPECT_EQ(pane->bottom(), plot.bottom());
        EXPECT_EQ(pane->top() - candles.bottom() - 1, 6); // the gap
    }
    auto [whole, none] = bt_split_plot(QRect(40, 30, 600, 400), false);
    EXPECT_EQ(whole, QRect(40, 30, 600, 400));
    EXPECT_FALSE(none.has_value());
}

TEST(BtCanvasFormat, IndicatorRangeCoversSeriesAndReferences)
{
    bt::IndicatorDisplaySeries flat;
    flat.sub.push_back({"K", bt::Series(20, 50.0), "#1976d2"});
    auto range = bt_indicator_range(flat);
    ASSERT_TRUE(range);
    EXPECT_EQ(QString::asprintf("%.2f", range->second), "51.12");
    EXPECT_EQ(QString::asprintf("%.2f", range->first), "49.88");

    bt::IndicatorDisplaySeries rsi;
    bt::Series values;
    for (int i = 0; i < 30; ++i)
        values.push_back(20.0 + 60.0 * (i % 7) / 6.0);
    rsi.sub.push_back({"RSI", values, "#1976d2"});
    rsi.refs = {{30.0, "#e0e0e0", ""}, {70.0, "#e0e0e0", ""}};
    range = bt_indicator_range(rsi);
    ASSERT_TRUE(range);
    EXPECT_EQ(QString::asprintf("%.2f", range->second), "87.20");
    EXPECT_EQ(QString::asprintf("%.2f", range->first), "12.80");

    bt::IndicatorDisplaySeries cci;
    cci.sub.push_back({"CCI", {-50.0, 0.0, 50.0}, "#1976d2"});
    cci.refs = {{100.0, "", ""}, {-100.0, "", ""}, {0.0, "", ""}};
    range = bt_indicator_range(cci);
    EXPECT_DOUBLE_EQ(range->first, -124.0);
    EXPECT_DOUBLE_EQ(range->second, 124.0);

    bt::IndicatorDisplaySeries empty;
    empty.sub.push_back({"K", {std::nan(""), std::nan("")}, "#1976d2"});
    EXPECT_FALSE(bt_indicator_range(empty));
}

TEST(BtCanvasFormat, MarkSizeAndSpread)
{
    const double cw = 10.0;
    const double body = std::max(2.0, cw * 0.6);
    const double half = bt_mark_half(cw);
    EXPECT_DOUBLE_EQ(half, 7.5);
    EXPECT_EQ(std::max(2, static_cast<int>(half)), 7); // s of the triangle
    EXPECT_DOUBLE_EQ(bt_mark_spread({100, 100, 100}, half, body), 4.8);
    EXPECT_DOUBLE_EQ(bt_mark_spread({100, 101}, half, body), 4.8);
    EXPECT_DOUBLE_EQ(bt_mark_spread({100, 110}, half, body), 0.0);
    EXPECT_DOUBLE_EQ(bt_mark_spread({100, 100, 110}, half, body), 0.0);
    EXPECT_DOUBLE_EQ(bt_mark_spread({100}, half, body), 0.0);
    EXPECT_DOUBLE_EQ(bt_mark_half(3.0), 4.0);
    EXPECT_DOUBLE_EQ(bt_mark_half(80.0), 42.0);
}

TEST(BtCanvasFormat, PanelFlipsAndClampsNearTheEdges)
{
    const QSize widget(600, 400);
    const QSize panel(120, 80);
    const QPoint plot_corner(40, 30);
    struct Case {
        const char* what;
        std::optional<QPoint> anchor;
        QPoint expected;
    };
    const std::vector<Case> cases = {
        {"below right of the cursor", QPoint(100, 100), QPoint(114, 114)},
        {"flips left near the right edge", QPoint(500, 100), QPoint(366, 114)},
        {"flips up near the bottom edge", QPoint(100, 350), QPoint(114, 256)},
        {"both near the corner", QPoint(590, 390), QPoint(456, 296)},
        {"exactly at the margin stays", QPoint(462, 100), QPoint(476, 114)},
        {"no anchor: inside the plot corner", std::nullopt, QPoint(44, 34)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bt_info_panel_origin(c.anchor, plot_corner, panel, widget), c.expected) << c.what;
    // A flipped panel that would leave a narrow canvas is held at 2.
    EXPECT_EQ(bt_info_panel_origin(QPoint(100, 20), plot_corner, panel, QSize(210, 300)).x(), 2);
    // A canvas too small for the panel pins it at 2 on that axis.
    EXPECT_EQ(bt_info_panel_origin(QPoint(10, 10), plot_corner, panel, QSize(100, 60)), QPoint(2, 2));
}

} // namespace
} // namespace brindle
