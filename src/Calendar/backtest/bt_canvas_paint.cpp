// The paint pass of the chart canvas, the line and bar charts and their
// hover overlays.
#include <algorithm>
#include <cmath>
#include <exception>

#include <QFontMetrics>
#include <QPainter>

#include "Calendar/backtest/bt_canvas.h"
#include "Calendar/backtest/bt_canvas_format.h"

namespace brindle {

namespace bt_canvas_paint {

bool present(const bt::BarNumber& v) { return v && std::isfinite(*v); }

std::vector<double> present_values(const BtValues& values) {
    std::vector<double> out;
    out.reserve(values.size());
    for (const auto& v : values)
        if (present(v)) out.push_back(*v);
    return out;
}

// The range of a right-hand axis: equal ends become lo .. lo + 1, then
// 0.08 of the span on both sides.
std::pair<double, double> right_axis_range(const std::vector<double>& values) {
    auto [mn, mx] = std::minmax_element(values.begin(), values.end());
    double lo = *mn;
    double hi = *mx;
    if (hi == lo) hi = lo + 1.0;
    const double pad = (hi - lo) * 0.08;
    return {lo - pad, hi + pad};
}

int y_of(const QRect& plot, double v, double lo, double hi) {
    return plot.bottom() - static_cast<int>((v - lo) / (hi - lo) * plot.height());
}

void draw_polyline(QPainter& p, const std::vector<QPointF>& pts) {
    for (std::size_t k = 1; k < pts.size(); ++k)
        p.drawLine(static_cast<int>(pts[k - 1].x()), static_cast<int>(pts[k - 1].y()),
                   static_cast<int>(pts[k].x()), static_cast<int>(pts[k].y()));
}

// Five values down the plot; the top one sits below the plot's top edge and
// the bottom one above its bottom edge, clear of the date labels under it.
void draw_axis_labels(QPainter& p, const QRect& plot, double lo, double hi, int x, const char* format) {
    const int ascent = p.fontMetrics().ascent();
    for (int k = 0; k <= 4; ++k) {
        const double v = hi - (hi - lo) * k / 4.0;
        const int y = static_cast<int>(plot.top() + plot.height() * k / 4.0);
        const int baseline = k == 0 ? y + ascent : k == 4 ? y - 3 : y + 4;
        p.drawText(x, baseline, QString::asprintf(format, v));
    }
}

QPen dashed(const QColor& colour) {
    QPen pen(colour, 1);
    pen.setStyle(Qt::DashLine);
    return pen;
}

}  // namespace bt_canvas_paint

void BtCanvas::paintEvent(QPaintEvent* /*event*/) {
    try {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRect r = rect();
        p.fillRect(r, QColor(QStringLiteral("#ffffff")));
        p.setPen(QColor(QStringLiteral("#333333")));
        if (!title_.isEmpty()) p.drawText(r.adjusted(0, 3, 0, 0), Qt::AlignHCenter | Qt::AlignTop, title_);
        if (mode_ == BtChartMode::None) {
            if (!title_.isEmpty()) {
                p.setPen(QColor(QStringLiteral("#999999")));
                p.drawText(r, Qt::AlignCenter, title_);
            }
            return;
        }
        const QRect plot = r.adjusted(40, 30, -12, -36);
        if (plot.width() <= 10 || plot.height() <= 10) return;
        plot_ = plot;
        p.setPen(QColor(QStringLiteral("#eeeeee")));
        for (int k = 1; k <= 4; ++k) {
            const int y = static_cast<int>(plot.top() + plot.height() * k / 4.0);
            p.drawLine(plot.left(), y, plot.right(), y);
        }
        if (mode_ == BtChartMode::Candle)
            _paint_candles(p, plot);
        else
            _paint_line_bar(p, plot);
    } catch (const std::exception&) {
        // A chart that cannot be drawn keeps what was drawn so far.
    }
}

QRect BtCanvas::_split_plot_for_indicator(const QRect& plot) {
    // Price-scale curves take no height; only oscillators and a histogram do.
    const bool wants_pane = ind_data_ && (!ind_data_->sub.empty() || !ind_data_->hist.empty());
    auto [candles, pane] = bt_split_plot(plot, wants_pane);
    ind_rect_ = pane;
    return candles;
}

void BtCanvas::_paint_line_bar(QPainter& p, const QRect& plot) {
    using namespace bt_canvas_paint;
    const int n = static_cast<int>(yvals_.size());
    if (n == 0) return;
    std::vector<double> nums = present_values(yvals_);
    if (nums.empty()) return;
    double lo = *std::min_element(nums.begin(), nums.end());
    double hi = *std::max_element(nums.begin(), nums.end());
    if (mode_ == BtChartMode::Line && !extra_.empty()) {
        for (double v : present_values(extra_)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    std::tie(lo, hi) = _y_scale(lo, hi);
    p.setPen(QColor(QStringLiteral("#888888")));
    draw_axis_labels(p, plot, lo, hi, 4, "%.2f");
    if (mode_ == BtChartMode::Bar)
        _paint_bar_chart(p, plot, n, lo, hi);
    else
        _paint_line_chart(p, plot, n, lo, hi);
}

void BtCanvas::_paint_bar_chart(QPainter& p, const QRect& plot, int n, double lo, double hi) {
    using namespace bt_canvas_paint;
    const double bw = static_cast<double>(plot.width()) / std::max(1, n);
    const QColor bar_colour(QStringLiteral("#e53935"));
    for (int i = 0; i < n; ++i) {
        if (!present(yvals_[static_cast<std::size_t>(i)])) continue;
        const double h = (*yvals_[static_cast<std::size_t>(i)] - lo) / (hi - lo) * plot.height();
        const double x = plot.left() + i * bw + bw * 0.2;
        const int yb = plot.bottom() - static_cast<int>(h);
        p.setPen(bar_colour);
        p.setBrush(bar_colour);
        p.drawRect(static_cast<int>(x), yb, static_cast<int>(bw * 0.6), plot.bottom() - yb);
    }
    p.setPen(QColor(QStringLiteral("#888888")));
    const int label_y = plot.bottom() + 14;
    if (!bar_meta_.empty() && static_cast<int>(bar_meta_.size()) == n) {
        // Drawdown bars are named by their years; ranked bars by their rank.
        const int step = n <= 20 ? 1 : std::max(1, n / 15);
        for (int i = 0; i < n; i += step) {
            const int cx = plot.left() + static_cast<int>(i * bw + bw * 0.5);
            const BtBarMeta& meta = bar_meta_[static_cast<std::size_t>(i)];
            const QString text = meta.dd ? meta.name : QString::number(i + 1);
            p.drawText(cx - p.fontMetrics().horizontalAdvance(text) / 2, label_y, text);
        }
    } else {
        const int step = std::max(1, n / 8);
        for (int i = 0; i < n && i < dates_.size(); i += step)
            p.drawText(plot.left() + static_cast<int>(i * bw) + 2, label_y, dates_[i]);
    }
    if (!line2_.empty() && static_cast<int>(line2_.size()) == n) {
        const std::vector<double> vals = present_values(line2_);
        if (!vals.empty()) {
            const auto [lo2, hi2] = right_axis_range(vals);
            std::vector<QPointF> pts;
            for (int i = 0; i < n; ++i) {
                const auto& v = line2_[static_cast<std::size_t>(i)];
                if (present(v)) pts.emplace_back(plot.left() + i * bw + bw * 0.5, y_of(plot, *v, lo2, hi2));
            }
            if (pts.size() >= 2) {
                const QColor purple(QStringLiteral("#6a1b9a"));
                p.setPen(QPen(purple, 1.4));
                draw_polyline(p, pts);
                p.setPen(purple);
                draw_axis_labels(p, plot, lo2, hi2, plot.right() - 46, "%.0f");
            }
        }
    }
    _paint_bar_overlay(p, plot, n, bw);
}

void BtCanvas::_paint_line_chart(QPainter& p, const QRect& plot, int n, double lo, double hi) {
    using namespace bt_canvas_paint;
    const double step = static_cast<double>(plot.width()) / std::max(1, n - 1);
    auto points_of = [&](const BtValues& values) {
        std::vector<QPointF> pts;
        for (std::size_t i = 0; i < values.size(); ++i)
            if (present(values[i])) pts.emplace_back(plot.left() + static_cast<double>(i) * step, y_of(plot, *values[i], lo, hi));
        return pts;
    };
    const std::vector<QPointF> pts = points_of(yvals_);
    if (pts.size() < 2) return;
    p.setPen(QPen(QColor(QStringLiteral("#1976d2")), 1.4));
    draw_polyline(p, pts);

    p.setPen(QColor(QStringLiteral("#888888")));
    const int label_y = plot.bottom() + 14;
    // The first and the last date once each at the ends, and the dates
    // between them only where they keep clear of both.
    const QFontMetrics metrics = p.fontMetrics();
    int first_end = plot.left();
    int last_begin = plot.right();
    if (!dates_.isEmpty()) {
        const QString first = _axis_date_label(dates_[0]);
        p.drawText(plot.left() - 2, label_y, first);
        first_end = plot.left() - 2 + metrics.horizontalAdvance(first);
        // A dates list shorter than the values has no label for the last point.
        if (n - 1 < dates_.size() && n > 1) {
            const QString last = _axis_date_label(dates_[n - 1]);
            last_begin = plot.right() - metrics.horizontalAdvance(last) + 2;
            p.drawText(last_begin, label_y, last);
        }
    }
    const int kk = std::max(1, n / 6);
    for (int i = kk; i < n - 1 && i < dates_.size(); i += kk) {
        const QString lab = _axis_date_label(dates_[i]);
        const int x = plot.left() + static_cast<int>(i * step) - metrics.horizontalAdvance(lab) / 2;
        if (x > first_end + 8 && x + metrics.horizontalAdvance(lab) < last_begin - 8)
            p.drawText(x, label_y, lab);
    }

    if (!right_series_.empty() && static_cast<int>(right_series_.size()) == n) {
        const std::vector<double> r2 = present_values(right_series_);
        if (!r2.empty()) {
            const auto [lo2, hi2] = right_axis_range(r2);
            p.setPen(QColor(QStringLiteral("#2e7d32")));
            draw_axis_labels(p, plot, lo2, hi2, plot.right() - 54, "%.1f%%");
            // Above the plot, where the top value no longer sits.
            p.drawText(plot.right() - 54, plot.top() - 3, QStringLiteral("收益率%"));
        }
    }

    if (!extra_.empty()) {
        const std::vector<QPointF> pts3 = points_of(extra_);
        if (pts3.size() >= 2) {
            p.setPen(QPen(QColor(QStringLiteral("#f9a825")), 1.6));
            draw_polyline(p, pts3);
            const QFontMetrics fm = p.fontMetrics();
            const QString total_text = QStringLiteral("— 总资产");
            const QString cash_text = QStringLiteral("— 现金");
            const int w1 = fm.horizontalAdvance(total_text);
            const int w2 = fm.horizontalAdvance(cash_text);
            const int gap = 30;
            const double cx0 = plot.left() + (plot.width() - (w1 + gap + w2)) / 2.0;
            p.setPen(QColor(QStringLiteral("#1976d2")));
            p.drawText(static_cast<int>(cx0), plot.top() + 14, total_text);
            p.setPen(QColor(QStringLiteral("#f9a825")));
            p.drawText(static_cast<int>(cx0) + w1 + gap, plot.top() + 14, cash_text);
        }
    }
    _paint_line_overlay(p, plot, n, step);
}

void BtCanvas::_paint_bar_overlay(QPainter& p, const QRect& plot, int n, double bw) {
    using namespace bt_canvas_paint;
    if (!hover_ || *hover_ < 0 || *hover_ >= n || bar_meta_.empty()) return;
    const int i = *hover_;
    const QColor colour(QStringLiteral("#1565c0"));
    const int cx = plot.left() + static_cast<int>(i * bw + bw * 0.5);
    p.setPen(dashed(colour));
    p.drawLine(cx, plot.top(), cx, plot.bottom());
    if (cursor_y_ && plot.top() <= *cursor_y_ && *cursor_y_ <= plot.bottom())
        p.drawLine(plot.left(), *cursor_y_, plot.right(), *cursor_y_);
    // A bar without its own description gets the cursor lines but no box.
    if (i >= static_cast<int>(bar_meta_.size())) return;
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

void BtCanvas::_paint_line_overlay(QPainter& p, const QRect& plot, int n, double step) {
    using namespace bt_canvas_paint;
    if (!cursor_x_ || n <= 0 || plot.width() <= 0 || yvals_.empty()) return;
    const int j = bt_line_hover_index(*cursor_x_, plot.left(), step, n);
    const auto& value = yvals_[static_cast<std::size_t>(j)];
    if (!present(value)) return;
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

void BtCanvas::_draw_value_box(QPainter& p, const QStringList& lines, double bx, double by, const QColor& border) {
    const QFontMetrics fm = p.fontMetrics();
    int tw = lines.isEmpty() ? 10 : 0;
    for (const QString& line : lines) tw = std::max(tw, fm.horizontalAdvance(line));
    const int th = fm.height();
    const double bwbox = tw + 16;
    const double bhbox = th * lines.size() + 10;
    const QRect r = rect();
    if (bx + bwbox > r.right()) bx = r.right() - bwbox;
    if (by + bhbox > r.bottom()) by = r.bottom() - bhbox;
    if (bx < r.left()) bx = r.left();
    if (by < r.top()) by = r.top();
    p.setPen(border);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRect(static_cast<int>(bx), static_cast<int>(by), static_cast<int>(bwbox), static_cast<int>(bhbox));
    p.setBrush(Qt::NoBrush);
    p.setPen(QColor(QStringLiteral("#333333")));
    for (int k = 0; k < lines.size(); ++k)
        p.drawText(static_cast<int>(bx) + 8, static_cast<int>(by) + th * (k + 1) - 2, lines[k]);
}

}  // namespace brindle
