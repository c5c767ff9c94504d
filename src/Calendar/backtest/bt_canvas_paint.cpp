// The paint pass of the chart canvas, the line and bar charts and their
// hover overlays.
#include <algorithm>
#include <cmath>
#include <exception>

#include <QFontMetrics>
#include <QPainter>

#include "Calendar/backtest/bt_canvas.h"
#include "Calendar/backtest/bt_canvas_format.h"
#include "Calendar/backtest/bt_line_bar_layout.h"

namespace brindle {

namespace bt_canvas_paint {

bool present(const bt::BarNumber& v)
{
    return v && std::isfinite(*v);
}

void draw_polyline(QPainter& p, const std::vector<QPointF>& pts)
{
    for (std::size_t k = 1; k < pts.size(); ++k)
        p.drawLine(static_cast<int>(pts[k - 1].x()), static_cast<int>(pts[k - 1].y()), static_cast<int>(pts[k].x()),
                   static_cast<int>(pts[k].y()));
}

QPen dashed(const QColor& colour)
{
    QPen pen(colour, 1);
    pen.setStyle(Qt::DashLine);
    return pen;
}

} // namespace bt_canvas_paint

void BtCanvas::paintEvent(QPaintEvent* /*event*/)
{
    try {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRect r = rect();
        p.fillRect(r, QColor(QStringLiteral("#ffffff")));
        p.setPen(QColor(QStringLiteral("#333333")));
        if (!title_.isEmpty())
            p.drawText(r.adjusted(0, 3, 0, 0), Qt::AlignHCenter | Qt::AlignTop, title_);
        if (mode_ == BtChartMode::None) {
            if (!title_.isEmpty()) {
                p.setPen(QColor(QStringLiteral("#999999")));
                p.drawText(r, Qt::AlignCenter, title_);
            }
            return;
        }
        // Line and bar charts widen their margins for their scales.
        std::optional<BtLineBarLayout> layout;
        if (mode_ != BtChartMode::Candle)
            layout = line_bar_layout(p.fontMetrics());
        const QRect plot = layout ? layout->plot : r.adjusted(40, 30, -12, -36);
        if (plot.width() <= 10 || plot.height() <= 10)
            return;
        plot_ = plot;
        p.setPen(QColor(QStringLiteral("#eeeeee")));
        for (int k = 1; k <= 4; ++k) {
            const int y = static_cast<int>(plot.top() + plot.height() * k / 4.0);
            p.drawLine(plot.left(), y, plot.right(), y);
        }
        if (layout)
            _paint_line_bar(p, *layout);
        else
            _paint_candles(p, plot);
    } catch (const std::exception&) {
        // A chart that cannot be drawn keeps what was drawn so far.
    }
}

QRect BtCanvas::_split_plot_for_indicator(const QRect& plot)
{
    // Price-scale curves take no height; only oscillators and a histogram do.
    const bool wants_pane = ind_data_ && (!ind_data_->sub.empty() || !ind_data_->hist.empty());
    auto [candles, pane] = bt_split_plot(plot, wants_pane);
    ind_rect_ = pane;
    return candles;
}

void BtCanvas::_paint_line_bar(QPainter& p, const BtLineBarLayout& layout)
{
    using namespace bt_canvas_paint;
    const int n = static_cast<int>(yvals_.size());
    for (const QRect& bar : layout.bars) {
        const QColor bar_colour(QStringLiteral("#e53935"));
        p.setPen(bar_colour);
        p.setBrush(bar_colour);
        p.drawRect(bar);
    }
    p.setBrush(Qt::NoBrush);
    for (const BtChartLine& line : layout.lines) {
        p.setPen(QPen(line.colour, line.width));
        draw_polyline(p, line.points);
    }
    for (const BtChartText& text : layout.texts) {
        p.setPen(text.colour);
        p.drawText(text.baseline, text.text);
    }
    if (layout.lines.empty() && layout.bars.empty())
        return;
    if (mode_ == BtChartMode::Bar)
        _paint_bar_overlay(p, layout.plot, n, layout.slot);
    else
        _paint_line_overlay(p, layout.plot, n, layout.slot);
}

BtLineBarLayout BtCanvas::line_bar_layout(const QFontMetrics& fm) const
{
    return bt_line_bar_layout(rect(), fm, {mode_, title_, dates_, yvals_, extra_, line2_, bar_meta_, right_series_});
}

void BtCanvas::_paint_bar_overlay(QPainter& p, const QRect& plot, int n, double bw)
{
    using namespace bt_canvas_paint;
    if (!hover_ || *hover_ < 0 || *hover_ >= n || bar_meta_.empty())
        return;
    const int i = *hover_;
    const QColor colour(QStringLiteral("#1565c0"));
    const int cx = plot.left() + static_cast<int>(i * bw + bw * 0.5);
    p.setPen(dashed(colour));
    p.drawLine(cx, plot.top(), cx, plot.bottom());
    if (cursor_y_ && plot.top() <= *cursor_y_ && *cursor_y_ <= plot.bottom())
        p.drawLine(plot.left(), *cursor_y_, plot.right(), *cursor_y_);
    // A bar without its own description gets the cursor lines but no box.
    if (i >= static_cast<int>(bar_meta_.size()))
        return;
    const BtBarMeta& m = bar_meta_[static_cast<std::size_t>(i)];
    QStringList lines;
    if (m.dd) {
        lines << QStringLiteral("年度: %1").arg(m.name)
              << QString::asprintf("最大回撤: %.2f%%", m.annual.value_or(0.0));
    } else {
        lines << QStringLiteral("策略: %1").arg(m.name) << QString::asprintf("年化: %+.2f%%", m.annual.value_or(0.0))
              << QString::asprintf("交易: %lld 次", m.trade.value_or(0));
    }
    const double bx = cursor_x_ ? *cursor_x_ : cx + 10;
    const double by = cursor_y_ ? *cursor_y_ : plot.top() + 6;
    _draw_value_box(p, lines, bx, by, colour);
}

void BtCanvas::_paint_line_overlay(QPainter& p, const QRect& plot, int n, double step)
{
    using namespace bt_canvas_paint;
    if (!cursor_x_ || n <= 0 || plot.width() <= 0 || yvals_.empty())
        return;
    const int j = bt_line_hover_index(*cursor_x_, plot.left(), step, n);
    const auto& value = yvals_[static_cast<std::size_t>(j)];
    if (!present(value))
        return;
    const QColor colour(QStringLiteral("#ff9800"));
    const double cx2 = plot.left() + j * step;
    p.setPen(dashed(colour));
    p.drawLine(static_cast<int>(cx2), plot.top(), static_cast<int>(cx2), plot.bottom());
    if (cursor_y_ && plot.top() <= *cursor_y_ && *cursor_y_ <= plot.bottom())
        p.drawLine(plot.left(), *cursor_y_, plot.right(), *cursor_y_);

    const QString date_lab = bt_hover_date_label(j < dates_.size() ? dates_[j] : QString());
    QStringList lines;
    lines << QStringLiteral("日期: %1").arg(date_lab) << QString::asprintf("总资产: %.2f", *value);
    if (j < static_cast<int>(extra_.size()) && present(extra_[static_cast<std::size_t>(j)]))
        lines << QString::asprintf("现金: %.2f", *extra_[static_cast<std::size_t>(j)]);
    if (j < static_cast<int>(right_series_.size()) && present(right_series_[static_cast<std::size_t>(j)]))
        lines << QString::asprintf("收益率: %+.2f%%", *right_series_[static_cast<std::size_t>(j)]);

    const QFontMetrics fm = p.fontMetrics();
    const double bhbox = fm.height() * lines.size() + 10;
    const double bx = *cursor_x_ + 12;
    const double by = cursor_y_ ? *cursor_y_ - bhbox - 6 : plot.top() + 6;
    _draw_value_box(p, lines, bx, by, colour);
}

void BtCanvas::_draw_value_box(QPainter& p, const QStringList& lines, double bx, double by, const QColor& border)
{
    const QFontMetrics fm = p.fontMetrics();
    int tw = lines.isEmpty() ? 10 : 0;
    for (const QString& line : lines)
        tw = std::max(tw, fm.horizontalAdvance(line));
    const int th = fm.height();
    const double bwbox = tw + 16;
    const double bhbox = th * lines.size() + 10;
    const QRect r = rect();
    if (bx + bwbox > r.right())
        bx = r.right() - bwbox;
    if (by + bhbox > r.bottom())
        by = r.bottom() - bhbox;
    if (bx < r.left())
        bx = r.left();
    if (by < r.top())
        by = r.top();
    p.setPen(border);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRect(static_cast<int>(bx), static_cast<int>(by), static_cast<int>(bwbox), static_cast<int>(bhbox));
    p.setBrush(Qt::NoBrush);
    p.setPen(QColor(QStringLiteral("#333333")));
    for (int k = 0; k < lines.size(); ++k)
        p.drawText(static_cast<int>(bx) + 8, static_cast<int>(by) + th * (k + 1) - 2, lines[k]);
}

} // namespace brindle
