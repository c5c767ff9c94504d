// The candle chart of the canvas: candles, trade marks, indicator curves
// over the candles and date labels; the sub-pane and the crosshair come last.
#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPolygonF>

#include "Calendar/backtest/bt_canvas.h"
#include "Calendar/backtest/bt_canvas_format.h"

namespace brindle {

namespace bt_canvas_candles {

bool finite(const bt::BarNumber& v)
{
    return v && std::isfinite(*v);
}

bool numeric_bar(const BtCanvas::Ohlc& row)
{
    return finite(row[0]) && finite(row[1]) && finite(row[2]) && finite(row[3]);
}

// The price scale of one candle pass: area rows and the padded range.
struct PriceScale {
    QRect area;
    double lo = 0.0;
    double hi = 1.0;

    int y_of(double v) const
    {
        // Held far outside the widget before the integer cut, so a wild
        // price cannot overflow the conversion.
        const double t = std::clamp(std::trunc((v - lo) / (hi - lo) * area.height()), -1e8, 1e8);
        return area.bottom() - static_cast<int>(t);
    }
    int clamp_y(int yv) const { return std::max(area.top() + 1, std::min(area.bottom() - 1, yv)); }
};

// One trade mark: a hollow triangle with its apex on the price and a line
// through the apex as wide as the base.
void draw_mark(QPainter& p, double x, double y, const QColor& colour, bool up, double half)
{
    if (half == 0.0)
        half = 4.0;
    const int s = std::max(2, static_cast<int>(half));
    const int cx = static_cast<int>(x);
    const int cy = static_cast<int>(y);
    p.setBrush(Qt::NoBrush);
    const int base = up ? cy + 2 * s + 2 : cy - 2 * s - 2;
    QPen pen(colour, 1.4);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.drawPolygon(QPolygonF({QPointF(cx - s, base), QPointF(cx + s, base), QPointF(cx, cy)}));
    p.drawLine(cx - s, cy, cx + s, cy);
    p.setBrush(Qt::NoBrush);
}

// The marks of one side of one bar; marks at one height spread side by side.
void draw_side_marks(QPainter& p, const std::vector<CandleTradeEntry>& trades, bool buy, double x, int yl, int yh,
                     double body, double mark_half, const PriceScale& scale)
{
    if (trades.empty())
        return;
    std::vector<int> heights;
    heights.reserve(trades.size());
    for (const auto& t : trades) {
        if (t.price && std::isfinite(*t.price) && *t.price > 0)
            heights.push_back(scale.clamp_y(scale.y_of(*t.price)));
        else
            heights.push_back(scale.clamp_y(buy ? std::max(yl, yh) : std::min(yl, yh)));
    }
    const std::size_t n = heights.size();
    const double step = bt_mark_spread(heights, mark_half, body);
    const double x0 = x - step * static_cast<double>(n - 1) / 2.0;
    const QColor colour(buy ? QStringLiteral("#d32f2f") : QStringLiteral("#388e3c"));
    for (std::size_t k = 0; k < n; ++k)
        draw_mark(p, x0 + step * static_cast<double>(k), heights[k], colour, buy, mark_half);
}

} // namespace bt_canvas_candles

void BtCanvas::_paint_candles(QPainter& p, const QRect& whole_plot)
{
    using namespace bt_canvas_candles;
    const int total = static_cast<int>(ohlc_.size());
    if (total == 0)
        return;
    full_plot_ = whole_plot;
    const QRect plot = _split_plot_for_indicator(whole_plot);

    const int max_off = total > view_n_ ? total - view_n_ : 0;
    view_off_ = std::max(0, std::min(max_off, view_off_));
    const int start = std::max(0, total - view_n_ - view_off_);
    const int end = total - view_off_;
    const int nn = end - start;

    // A bar with a missing or non-finite price is left out (an empty slot)
    // and does not take part in the range.
    std::optional<double> low;
    std::optional<double> high;
    for (int i = start; i < end; ++i) {
        const Ohlc& row = ohlc_[static_cast<std::size_t>(i)];
        if (!numeric_bar(row))
            continue;
        low = low ? std::min(*low, *row[2]) : *row[2];
        high = high ? std::max(*high, *row[1]) : *row[1];
    }
    if (!low)
        return;
    PriceScale scale{plot, 0.0, 1.0};
    std::tie(scale.lo, scale.hi) = _y_scale(*low, *high);
    y_lo_ = scale.lo;
    y_hi_ = scale.hi;

    const double cw = static_cast<double>(plot.width()) / std::max(1, nn);
    const double body = std::max(2.0, cw * 0.6);
    p.setPen(QPen(QColor(QStringLiteral("#888888")), 1));
    for (int k = 0; k <= 4; ++k) {
        const double v = scale.hi - (scale.hi - scale.lo) * k / 4.0;
        const double y = plot.top() + plot.height() * k / 4.0;
        p.drawText(4, static_cast<int>(y) + 4, QString::asprintf("%.2f", v));
    }
    const double mark_half = bt_mark_half(cw);

    body_rects_ = {};
    const QColor rise(QStringLiteral("#e53935"));
    const QColor fall(QStringLiteral("#2e7d32"));
    static const std::vector<CandleTradeEntry> no_trades;
    auto trades_of = [](const PerBar<std::vector<CandleTradeEntry>>& side,
                        int gi) -> const std::vector<CandleTradeEntry>& {
        auto it = side.find(gi);
        return it == side.end() ? no_trades : it->second;
    };
    for (int j = 0; j < nn; ++j) {
        const int i = start + j;
        const Ohlc& row = ohlc_[static_cast<std::size_t>(i)];
        if (!numeric_bar(row))
            continue;
        const double o = *row[0], h = *row[1], l = *row[2], c = *row[3];
        const double x = plot.left() + j * cw + cw / 2.0;
        const int yc = scale.y_of(c), yo = scale.y_of(o), yh = scale.y_of(h), yl = scale.y_of(l);
        const QColor& colour = c >= o ? rise : fall;
        p.setPen(QPen(colour, 1));
        p.drawLine(static_cast<int>(x), std::min(yl, yh), static_cast<int>(x), std::max(yl, yh));
        const int top = std::min(yc, yo);
        const int hgt = std::max(1, std::abs(yc - yo));
        p.setBrush(colour);
        p.drawRect(static_cast<int>(x - body / 2), top, static_cast<int>(body), hgt);
        body_rects_.push_back({i, {x - body / 2 - 1, x + body / 2 + 1, top - 1, top + hgt + 1}});
        draw_side_marks(p, trades_of(buy_trades_, i), true, x, yl, yh, body, mark_half, scale);
        draw_side_marks(p, trades_of(sell_trades_, i), false, x, yl, yh, body, mark_half, scale);
    }

    _paint_overlay_curves(p, plot, start, nn, cw, scale.lo, scale.hi);

    p.setPen(QPen(QColor(QStringLiteral("#888888")), 1));
    const int label_step = std::max(1, nn / 6);
    for (int j = 0; j < nn; j += label_step) {
        const int gi = start + j;
        const QString text = gi < dates_.size() ? dates_[gi].mid(4, 4) : QString();
        p.drawText(plot.left() + static_cast<int>(j * cw) + 2, plot.bottom() + 14, text);
    }

    _paint_indicator_pane(p);

    if (hover_ && *hover_ >= start && *hover_ < end)
        _draw_crosshair(p, plot, plot.left() + (*hover_ - start) * cw + cw / 2.0, *hover_);
}

void BtCanvas::_paint_overlay_curves(QPainter& p, const QRect& area, int start, int nn, double cw, double lo, double hi)
{
    if (!ind_data_ || ind_data_->overlay.empty())
        return;
    const bt_canvas_candles::PriceScale scale{area, lo, hi};
    for (const auto& curve : ind_data_->overlay) {
        p.setPen(QPen(QColor(QString::fromStdString(curve.color)), 1.3));
        std::optional<QPoint> prev;
        for (int j = 0; j < nn; ++j) {
            const std::size_t gi = static_cast<std::size_t>(start + j);
            if (gi >= curve.values.size())
                break;
            const double v = curve.values[gi];
            if (!std::isfinite(v)) {
                prev.reset();
                continue;
            }
            const QPoint pt(static_cast<int>(area.left() + j * cw + cw / 2.0), scale.clamp_y(scale.y_of(v)));
            if (prev)
                p.drawLine(*prev, pt);
            prev = pt;
        }
    }
}

} // namespace brindle
