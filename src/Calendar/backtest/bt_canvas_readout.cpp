// What the candle chart draws last: the indicator sub-pane under the
// candles, the crosshair with its price tag and the floating read-out panel.
#include <algorithm>
#include <cmath>
#include <exception>

#include <QFontMetrics>
#include <QPainter>

#include "Calendar/backtest/bt_canvas.h"
#include "Calendar/backtest/bt_canvas_format.h"
#include "Calendar/core/color_contrast.h"

namespace brindle {

namespace bt_canvas_readout {

QFont legend_font(const QFont& widget_font)
{
    QFont f = widget_font;
    if (f.pointSize() <= 0)
        f.setPixelSize(12);
    return f;
}

QString price_text(std::optional<double> v)
{
    return v && std::isfinite(*v) ? QString::asprintf("%.2f", *v) : QStringLiteral("--");
}

struct ReadoutTrade {
    int seq = 0;
    bool buy = true;
    CandleTradeEntry entry;
};

} // namespace bt_canvas_readout

void BtCanvas::_paint_indicator_pane(QPainter& p)
{
    try {
        _paint_indicator_pane_unguarded(p);
    } catch (const std::exception&) {
        // A curve that cannot be drawn never stops the candle pass.
    }
}

void BtCanvas::_paint_indicator_pane_unguarded(QPainter& p)
{
    if (!ind_data_ || !ind_rect_)
        return;
    const QRect band = *ind_rect_;
    if (band.height() < 20 || band.width() < 20)
        return;
    const auto& sub = ind_data_->sub;
    const auto& hist = ind_data_->hist;

    // The range covers the whole series, so zoom and pan keep the scale.
    const auto range = bt_indicator_range(*ind_data_);
    if (!range)
        return;
    const double vlo = range->first;
    const double vhi = range->second;

    const int total = static_cast<int>(ohlc_.size());
    if (total <= 0 || view_n_ <= 0)
        return;
    const int off = std::max(0, std::min(std::max(0, total - view_n_), view_off_));
    const int start = std::max(0, total - view_n_ - off);
    const int end = total - off;
    const int nn = std::max(1, end - start);
    const double cw = static_cast<double>(band.width()) / nn;
    auto x_of = [&](int j) { return band.left() + j * cw + cw / 2.0; };
    auto y_of = [&](double v) { return band.bottom() - static_cast<int>((v - vlo) / (vhi - vlo) * band.height()); };

    p.setPen(QPen(QColor(QStringLiteral("#e0e0e0")), 1));
    p.drawLine(band.left(), band.top(), band.right(), band.top());

    for (const auto& ref : ind_data_->refs) {
        if (!std::isfinite(ref.value))
            continue;
        QPen pen(QColor(ref.color.empty() ? QStringLiteral("#dddddd") : QString::fromStdString(ref.color)), 1);
        pen.setStyle(Qt::DashLine);
        p.setPen(pen);
        const int y = y_of(ref.value);
        p.drawLine(band.left(), y, band.right(), y);
    }

    if (!hist.empty()) {
        const int bw = std::max(1, static_cast<int>(cw * 0.6));
        const int y0 = y_of(0.0);
        p.setPen(Qt::NoPen);
        for (int j = 0; j < nn; ++j) {
            const std::size_t gi = static_cast<std::size_t>(start + j);
            if (gi >= hist.size())
                break;
            const double v = hist[gi];
            if (!std::isfinite(v))
                continue;
            const int yv = y_of(v);
            const int top = std::min(yv, y0);
            const int bottom = std::max(yv, y0);
            p.setBrush(v >= 0 ? QColor(229, 57, 53, 140) : QColor(46, 125, 50, 140));
            p.drawRect(static_cast<int>(x_of(j) - bw / 2.0), top, bw, std::max(1, bottom - top));
        }
        p.setBrush(Qt::NoBrush);
    }

    for (const auto& curve : sub) {
        p.setPen(QPen(QColor(QString::fromStdString(curve.color)), 1.4));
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
            const QPoint pt(static_cast<int>(x_of(j)), y_of(v));
            if (prev)
                p.drawLine(*prev, pt);
            prev = pt;
        }
    }

    p.setFont(font());
    p.setPen(QColor(QStringLiteral("#999999")));
    p.drawText(4, band.top() + 11, QString::asprintf("%.2f", vhi));
    p.drawText(4, band.bottom() - 2, QString::asprintf("%.2f", vlo));

    const QFont lf = bt_canvas_readout::legend_font(font());
    p.setFont(lf);
    const QFontMetrics fm(lf);
    const int baseline = band.top() + 13;
    int x = band.left() + 6;
    const QString label = QString::fromStdString(ind_data_->label);
    if (!label.isEmpty()) {
        p.setPen(QColor(QStringLiteral("#666666")));
        p.drawText(x, baseline, label);
        x += fm.horizontalAdvance(label) + 12;
    }
    for (const auto& curve : sub) {
        if (x > band.right() - 30)
            break;
        const QString name = QString::fromStdString(curve.name);
        p.setPen(QPen(QColor(QString::fromStdString(curve.color)), 1));
        p.drawText(x, baseline, name);
        x += fm.horizontalAdvance(name) + 10;
    }
}

void BtCanvas::_draw_crosshair(QPainter& p, const QRect& plot, double cx, int gi)
{
    using namespace bt_canvas_readout;
    const int top = plot.top();
    const int bottom = plot.bottom();
    const int ycur = cursor_y_ ? *cursor_y_ : plot.center().y();
    QPen dash(QColor(QStringLiteral("#ff9800")), 1);
    dash.setStyle(Qt::DashLine);
    p.setPen(dash);
    const QRect full = full_plot_.value_or(plot);
    p.drawLine(static_cast<int>(cx), full.top(), static_cast<int>(cx), full.bottom());

    QFont tag_font = legend_font(font());
    p.setFont(tag_font);
    if (top <= ycur && ycur <= bottom) {
        p.drawLine(plot.left(), ycur, plot.right(), ycur);
        if (y_lo_ && y_hi_ && *y_hi_ > *y_lo_ && plot.height() > 0) {
            const double price = *y_lo_ + (*y_hi_ - *y_lo_) * (bottom - ycur) / plot.height();
            const QString text = QString::asprintf("%.2f", price);
            const QFontMetrics fm = p.fontMetrics();
            const int tw = fm.horizontalAdvance(text) + 10;
            const int th = fm.height() + 2;
            const int x0 = plot.right() - tw + 1;
            const int y0 = std::max(top + 1, std::min(bottom - th - 1, ycur - th / 2));
            const QColor tag(255, 152, 0, 235);
            p.setPen(Qt::NoPen);
            p.setBrush(tag);
            p.drawRect(x0, y0, tw, th);
            p.setBrush(Qt::NoBrush);
            // White reads at 2:1 on the orange: the price takes its nearest shade that reads.
            p.setPen(_readable_ink(QColor(QStringLiteral("#ffffff")), tag));
            p.drawText(x0 + 5, y0 + th - 3, text);
        }
    }

    if (gi < 0 || gi >= static_cast<int>(cbars_.size()))
        return;
    std::optional<QPoint> anchor;
    if (cursor_x_ && cursor_y_)
        anchor = QPoint(*cursor_x_, *cursor_y_);
    _draw_info_panel(p, plot, readout_lines(gi), anchor);
}

std::vector<std::pair<QString, QColor>> BtCanvas::readout_lines(int gi) const
{
    using namespace bt_canvas_readout;
    std::vector<std::pair<QString, QColor>> lines;
    if (gi < 0 || gi >= static_cast<int>(cbars_.size()))
        return lines;
    const bt::BarRecord& bar = cbars_[static_cast<std::size_t>(gi)];
    std::optional<double> prev_close;
    if (gi > 0 && std::isfinite(cbars_[static_cast<std::size_t>(gi - 1)].close))
        prev_close = cbars_[static_cast<std::size_t>(gi - 1)].close;
    const std::optional<double> ref =
        bar.pre_close && std::isfinite(*bar.pre_close) && *bar.pre_close > 0 ? bar.pre_close.optional() : prev_close;
    auto change = [&](std::optional<double> v) -> std::optional<double> {
        if (!v || !std::isfinite(*v) || !ref || *ref == 0.0)
            return std::nullopt;
        return (*v - *ref) / *ref;
    };

    const QColor red(QStringLiteral("#e53935"));
    const QColor green(QStringLiteral("#2e7d32"));
    lines.emplace_back(QString::number(bar.date), QColor(QStringLiteral("#333333")));
    lines.emplace_back(QStringLiteral("最高 %1  %2").arg(price_text(bar.high), _fmt_pct(change(bar.high))), red);
    lines.emplace_back(QStringLiteral("最低 %1  %2").arg(price_text(bar.low), _fmt_pct(change(bar.low))), green);
    const std::optional<double> close_change = change(bar.close);
    lines.emplace_back(QStringLiteral("收盘 %1  %2").arg(price_text(bar.close), _fmt_pct(close_change)),
                       close_change.value_or(0.0) >= 0 ? red : green);
    if (ind_data_) {
        const QString label = QString::fromStdString(ind_data_->label);
        for (const auto& curve : ind_data_->sub) {
            if (gi >= static_cast<int>(curve.values.size()))
                continue;
            const double v = curve.values[static_cast<std::size_t>(gi)];
            if (!std::isfinite(v))
                continue;
            lines.emplace_back(
                QStringLiteral("%1 %2 %3").arg(label, QString::fromStdString(curve.name), QString::asprintf("%.2f", v)),
                QColor(QString::fromStdString(curve.color)));
        }
    }

    std::vector<ReadoutTrade> trades;
    if (auto it = buy_trades_.find(gi); it != buy_trades_.end())
        for (const auto& e : it->second)
            trades.push_back({e.seq, true, e});
    if (auto it = sell_trades_.find(gi); it != sell_trades_.end())
        for (const auto& e : it->second)
            trades.push_back({e.seq, false, e});
    std::stable_sort(trades.begin(), trades.end(),
                     [](const ReadoutTrade& a, const ReadoutTrade& b) { return a.seq < b.seq; });
    for (const auto& t : trades) {
        QString text = (t.buy ? QStringLiteral("买入价 ") : QStringLiteral("卖出价 ")) + price_text(t.entry.price);
        if (t.entry.shares && *t.entry.shares != 0.0)
            text += (t.buy ? QStringLiteral("  买") : QStringLiteral("  卖")) + _fmt_shares(*t.entry.shares);
        text += QStringLiteral("  持仓") + _fmt_shares(t.entry.holding);
        lines.emplace_back(text, QColor(t.buy ? QStringLiteral("#d32f2f") : QStringLiteral("#388e3c")));
    }
    if (!trades.empty()) {
        auto shares_of = [gi](const PerBar<double>& side) {
            auto it = side.find(gi);
            return it == side.end() ? 0.0 : it->second;
        };
        const double bought = shares_of(buy_shares_);
        const double sold = shares_of(sell_shares_);
        if (bought != 0.0 || sold != 0.0) {
            const double total = bought + sold;
            lines.emplace_back(QStringLiteral("交易量 %1(共%2)").arg(_fmt_shares(total), _fmt_lots(total)),
                               QColor(QStringLiteral("#555555")));
        }
        if (allow_minute_)
            lines.emplace_back(QStringLiteral("悬停实体查看当日分时"), QColor(QStringLiteral("#888888")));
    }
    return lines;
}

void BtCanvas::_draw_info_panel(QPainter& p, const QRect& plot, const std::vector<std::pair<QString, QColor>>& lines,
                                std::optional<QPoint> anchor)
{
    if (lines.empty())
        return;
    QFont f = p.font();
    f.setPointSize(8);
    p.setFont(f);
    const QFontMetrics fm = p.fontMetrics();
    const int pad = 5;
    const int lh = fm.height() + 2;
    int widest = 0;
    for (const auto& line : lines)
        widest = std::max(widest, fm.horizontalAdvance(line.first));
    const int w = widest + 2 * pad;
    const int h = static_cast<int>(lines.size()) * lh + 2 * pad;
    const QPoint at = bt_info_panel_origin(anchor, plot.topLeft(), QSize(w, h), size());
    last_panel_rect_ = QRect(at.x(), at.y(), w + 2, h + 2);
    const QRectF box(at.x(), at.y(), w + 2, h + 2);
    p.setPen(QPen(QColor(0, 0, 0, 0), 0));
    p.setBrush(QColor(255, 255, 255, 225));
    p.drawRoundedRect(box, 4, 4);
    // Drawn again for the border, which lays the fill a second time: the panel
    // is more opaque than one layer would make it.
    p.setPen(QPen(QColor(QStringLiteral("#cccccc")), 1));
    p.drawRoundedRect(box, 4, 4);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        p.setPen(QPen(lines[k].second));
        p.drawText(at.x() + pad, at.y() + pad + static_cast<int>(k) * lh + fm.ascent(), lines[k].first);
    }
}

} // namespace brindle
