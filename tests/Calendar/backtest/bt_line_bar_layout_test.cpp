// The texts of the result charts (scales, dates, ranks, legend, yield title)
// against each other, the title and the drawn bars and lines, on canvases as
// wide as the result page gives them (about 380 px in a window 900 px wide,
// beside the rank panel) up to 1600 px, in the program's own font sizes.
#include <gtest/gtest.h>

#include <cmath>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLineF>

#include "Calendar/backtest/bt_canvas.h"
#include "Calendar/backtest/bt_line_bar_layout.h"

namespace brindle {
namespace {

struct Chart {
    const char* name;
    BtChartMode mode;
    QStringList dates;
    BtValues yvals;
    BtLineBarOptions options;
};

QStringList trading_days(int n)
{
    QStringList out;
    QDate d(2021, 1, 4);
    while (out.size() < n) {
        if (d.dayOfWeek() <= 5)
            out << d.toString(QStringLiteral("yyyy-MM-dd"));
        d = d.addDays(1);
    }
    return out;
}

// The equity chart of a strategy: six-digit money on the left, the yield in
// percent on the right, the cash line and its legend.
Chart equity_chart(int n)
{
    Chart c{"资金曲线", BtChartMode::Line, trading_days(n), {}, {}};
    c.options.title = QStringLiteral("资金曲线  600519 贵州茅台");
    for (int i = 0; i < n; ++i) {
        const double equity = 100000.0 + 150000.0 * i / n + 20000.0 * std::sin(i / 9.0);
        c.yvals.push_back(equity);
        c.options.extra.push_back(equity * (0.6 + 0.3 * std::cos(i / 23.0)));
        c.options.right_series.push_back((equity / 100000.0 - 1.0) * 100.0);
    }
    return c;
}

// The comparison of grid variants: bars of annual returns, best first, the
// trade counts as a line on their own scale.
Chart comparison_chart(int n)
{
    Chart c{"策略对比", BtChartMode::Bar, {}, {}, {}};
    c.options.title = QStringLiteral("策略对比（按年化收益率降序）  紫线=交易次数");
    for (int i = 0; i < n; ++i) {
        const QString label = QStringLiteral("网%1比%2").arg(1 + i % 5).arg(30 + 10 * (i / 5));
        const double annual = 38.0 - 45.0 * i / n;
        const long long trades = 40 + (i * 7919) % 1300;
        c.dates << label;
        c.yvals.push_back(annual);
        c.options.line2.push_back(static_cast<double>(trades));
        c.options.bar_meta.push_back({label, annual, trades, false});
    }
    return c;
}

Chart drawdown_chart()
{
    Chart c{"年度回撤", BtChartMode::Bar, {}, {}, {}};
    c.options.title = QStringLiteral("年度最大回撤");
    for (int y = 2012; y <= 2025; ++y) {
        const double dd = 3.0 + (y * 37 % 29);
        c.dates << QString::number(y);
        c.yvals.push_back(dd);
        c.options.bar_meta.push_back({QString::number(y), dd, 0, true});
    }
    return c;
}

Chart cumulative_chart()
{
    Chart c{"累计收益", BtChartMode::Line, trading_days(600), {}, {}};
    c.options.title = QStringLiteral("累计收益率");
    for (int i = 0; i < 600; ++i)
        c.yvals.push_back(-12.5 + 180.0 * i / 600.0);
    return c;
}

std::vector<Chart> result_charts()
{
    return {equity_chart(250),     equity_chart(1200), comparison_chart(12), comparison_chart(45),
            comparison_chart(160), drawdown_chart(),   cumulative_chart()};
}

// A line segment, drawn with a pen up to 1.6 px wide, passes through `box`.
bool segment_hits(const QPointF& a, const QPointF& b, const QRect& box)
{
    const QRectF inked = QRectF(box).adjusted(-1.0, -1.0, 1.0, 1.0);
    const QPointF from(std::trunc(a.x()), std::trunc(a.y()));
    const QPointF to(std::trunc(b.x()), std::trunc(b.y()));
    const int samples = 2 * static_cast<int>(QLineF(from, to).length()) + 2;
    for (int k = 0; k <= samples; ++k)
        if (inked.contains(from + (to - from) * (static_cast<double>(k) / samples)))
            return true;
    return false;
}

QString describe(const BtChartText& t)
{
    return QStringLiteral("\"%1\" at %2,%3 %4x%5")
        .arg(t.text)
        .arg(t.box.x())
        .arg(t.box.y())
        .arg(t.box.width())
        .arg(t.box.height());
}

TEST(BtLineBarLayout, TextsKeepClearOfEachOtherAndOfTheData)
{
    for (const int point_size : {9, 11}) {
        QFont font;
        font.setPointSize(point_size);
        for (const int width : {360, 480, 640, 900, 1200, 1600}) {
            for (const int height : {260, 420}) {
                for (const Chart& chart : result_charts()) {
                    BtCanvas canvas;
                    canvas.setFont(font);
                    canvas.resize(width, height);
                    canvas.set_data(chart.mode, chart.dates, chart.yvals, chart.options);
                    const BtLineBarLayout layout = canvas.line_bar_layout(QFontMetrics(canvas.font()));
                    const QString where = QStringLiteral("%1 at %2x%3, %4 pt")
                                              .arg(QString::fromUtf8(chart.name))
                                              .arg(width)
                                              .arg(height)
                                              .arg(point_size);
                    SCOPED_TRACE(where.toStdString());

                    // The painted canvas works in the plot it was laid out in.
                    canvas.grab();
                    ASSERT_EQ(canvas.plot(), layout.plot);
                    ASSERT_FALSE(layout.lines.empty() && layout.bars.empty());
                    ASSERT_GE(layout.texts.size(), 7u); // five scale values and dates under the plot

                    for (std::size_t i = 0; i < layout.texts.size(); ++i) {
                        const BtChartText& t = layout.texts[i];
                        EXPECT_TRUE(canvas.rect().contains(t.box)) << describe(t).toStdString();
                        EXPECT_FALSE(t.box.intersects(layout.title_box)) << describe(t).toStdString();
                        for (std::size_t j = i + 1; j < layout.texts.size(); ++j)
                            EXPECT_FALSE(t.box.intersects(layout.texts[j].box))
                                << describe(t).toStdString() << " and " << describe(layout.texts[j]).toStdString();
                        for (const QRect& bar : layout.bars)
                            EXPECT_FALSE(t.box.intersects(bar.adjusted(-1, -1, 1, 1))) << describe(t).toStdString();
                        for (const BtChartLine& line : layout.lines)
                            for (std::size_t k = 1; k < line.points.size(); ++k)
                                ASSERT_FALSE(segment_hits(line.points[k - 1], line.points[k], t.box))
                                    << describe(t).toStdString() << " crossed by the line of colour "
                                    << line.colour.name().toStdString() << " near x " << line.points[k].x();
                    }
                }
            }
        }
    }
}

TEST(BtLineBarLayout, EveryScaleValueAndEveryKindOfTextIsPlaced)
{
    QFont font;
    font.setPointSize(9);
    const QFontMetrics fm(font);
    const QRect widget(0, 0, 900, 300);
    struct Case {
        Chart chart;
        std::vector<QString> wanted;
    };
    const Chart equity = equity_chart(250);
    const Chart bars = comparison_chart(12);
    for (const Case& c : {Case{equity,
                               {QStringLiteral("收益率%"), QStringLiteral("— 总资产"), QStringLiteral("— 现金"),
                                QStringLiteral("01-04")}},
                          Case{bars, {QStringLiteral("1"), QStringLiteral("12")}}}) {
        const Chart& ch = c.chart;
        const BtLineBarLayout layout =
            bt_line_bar_layout(widget, fm,
                               {ch.mode, ch.options.title, ch.dates, ch.yvals, ch.options.extra, ch.options.line2,
                                ch.options.bar_meta, ch.options.right_series});
        QStringList shown;
        for (const BtChartText& t : layout.texts)
            shown << t.text;
        SCOPED_TRACE(shown.join(QLatin1Char('|')).toStdString());
        for (const QString& w : c.wanted)
            EXPECT_TRUE(shown.contains(w)) << w.toStdString();
        // Both scales show their five values: the left one left of the plot,
        // the right one right of it.
        int left = 0;
        int right = 0;
        for (const BtChartText& t : layout.texts) {
            left += t.box.right() < layout.plot.left() && t.box.bottom() >= layout.plot.top();
            right += t.box.left() > layout.plot.right() && t.box.bottom() >= layout.plot.top();
        }
        EXPECT_EQ(left, 5);
        EXPECT_EQ(right, 5);
        // Every bar and point lies inside the plot.
        for (const QRect& bar : layout.bars)
            EXPECT_TRUE(layout.plot.adjusted(0, 0, 1, 1).contains(bar));
        for (const BtChartLine& line : layout.lines)
            for (const QPointF& pt : line.points)
                EXPECT_TRUE(QRectF(layout.plot).adjusted(-0.5, -0.5, 1.5, 1.5).contains(pt));
    }
}

TEST(BtLineBarLayout, WithoutValuesThePlotKeepsTheFixedMargins)
{
    const QFontMetrics fm{QFont()};
    const QString title;
    const QStringList dates;
    const BtValues none;
    const BtValues missing{std::nullopt, std::nullopt};
    const std::vector<BtBarMeta> meta;
    for (const BtValues* yvals : {&none, &missing}) {
        const BtLineBarLayout layout = bt_line_bar_layout(
            QRect(0, 0, 200, 180), fm, {BtChartMode::Line, title, dates, *yvals, none, none, meta, none});
        EXPECT_EQ(layout.plot, QRect(40, 30, 148, 114));
        EXPECT_TRUE(layout.texts.empty());
        EXPECT_TRUE(layout.lines.empty());
    }
}

} // namespace
} // namespace brindle
