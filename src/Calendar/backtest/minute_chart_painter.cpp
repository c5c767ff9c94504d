#include "Calendar/backtest/minute_chart_painter.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Calendar/backtest/minute_trade_placement.h"

namespace brindle {

namespace minute_chart_painter {

constexpr int PAD_L = 56;
constexpr int PAD_R = 56;
constexpr int PAD_T = 16;
constexpr int PAD_B = 30;

const QColor& text_color()
{
    static const QColor c(QStringLiteral("#333333"));
    return c;
}

const QFont& chart_font(int points)
{
    static const QFont small(QStringLiteral("Microsoft YaHei"), 8);
    static const QFont large(QStringLiteral("Microsoft YaHei"), 9);
    return points <= 8 ? small : large;
}

bool is_buy(const QString& dirc)
{
    return dirc.toUpper() == QLatin1String("B");
}

// The geometry of one paint and its two mappings.
struct Frame {
    int W = 0;
    int H = 0;
    int chartW = 0;
    int priceH = 0;
    int n = 0;
    int off = 0;
    double slot = 0.0;
    double lo = 0.0;
    double hi = 0.0;

    int y_of(double v) const { return int(PAD_T + (1.0 - (v - lo) / (hi - lo)) * priceH); }
    int x_of(int i) const { return int(PAD_L + slot * i + slot / 2.0); }
};

void paint_trade_marks(QPainter& p, const Frame& f, const MinuteTradeMap& map)
{
    p.setFont(chart_font(8));
    const QFontMetrics fm = p.fontMetrics();
    const double mark_half = std::max(4.0, std::min(26.0, f.slot * 1.5 / 2.0));
    const int s = std::max(2, int(mark_half));
    std::vector<QRect> placed;
    for (int j = 0; j < f.n; ++j) {
        const auto it = map.by_bar.find(f.off + j);
        if (it == map.by_bar.end())
            continue;
        const int x = f.x_of(j);
        for (std::size_t k = 0; k < it->second.size(); ++k) {
            const TradeMark& t = it->second[k];
            if (!t.px || !std::isfinite(*t.px) || *t.px <= 0.0)
                continue;
            const double px = *t.px;
            const int yy = std::max(PAD_T + 2, std::min(PAD_T + f.priceH - 2, f.y_of(px)));
            const bool buy = is_buy(t.dirc);
            const QColor colour(buy ? QStringLiteral("#d32f2f") : QStringLiteral("#388e3c"));
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(colour, 1.4));
            const double tip = buy ? yy + 2 * s + 2 : yy - 2 * s - 2;
            const QPolygonF triangle{QPointF(x - s, tip), QPointF(x + s, tip), QPointF(x, yy)};
            p.drawPolygon(triangle);
            p.drawLine(QPointF(x - s, yy), QPointF(x + s, yy));

            const QString label =
                QStringLiteral("%1 %2%3").arg(buy ? QStringLiteral("买入") : QStringLiteral("卖出"),
                                              QString::asprintf("%.2f", px), minute_shares_suffix(t.sh));
            const int lw2 = fm.horizontalAdvance(label);
            const int lx2 = x + 6 + lw2 <= PAD_L + f.chartW ? int(x + 6) : int(std::max(PAD_L + 2, x - 6 - lw2));
            const int kk = int(k);
            double base = yy - 8 - 15 * kk;
            if (base < PAD_T + 10)
                base = yy + 14 + 15 * kk;
            const int d = fm.height() + 3;
            std::optional<int> baseline;
            for (int t_ = 0; t_ < 12 && !baseline; ++t_) {
                const int mag = (t_ + 1) / 2;
                const int offset = (t_ % 2 == 1) ? mag * d : -mag * d;
                const int cand = int(base + offset);
                if (cand < PAD_T + fm.ascent() || cand > f.H - 4)
                    continue;
                const QRect box(lx2, cand - fm.ascent(), lw2, fm.height());
                const bool hit =
                    std::any_of(placed.begin(), placed.end(), [&](const QRect& r) { return r.intersects(box); });
                if (!hit)
                    baseline = cand;
            }
            int y = baseline.value_or(int(base));
            y = int(std::max<double>(PAD_T + fm.ascent(), std::min<double>(f.H - 4, y)));
            p.setPen(QPen(colour, 1));
            p.drawText(lx2, y, label);
            placed.emplace_back(lx2, y - fm.ascent(), lw2, fm.height());
        }
    }
}

void paint_crosshair(QPainter& p, const Frame& f, const MinuteChartState& st, const MinuteTradeMap& map)
{
    const int ci = st.cross_idx;
    const int cx = f.x_of(ci);
    QPen dash(QColor(QStringLiteral("#999999")), 1, Qt::DashLine);
    p.setPen(dash);
    p.drawLine(QPointF(cx, PAD_T), QPointF(cx, PAD_T + f.priceH));
    if (st.cross_y) {
        const int cy = *st.cross_y;
        p.drawLine(QPointF(PAD_L, cy), QPointF(PAD_L + f.chartW, cy));
        const double price = f.lo + (1.0 - double(cy - PAD_T) / f.priceH) * (f.hi - f.lo);
        if (std::isfinite(price)) {
            p.setFont(chart_font(8));
            const QString tag = QString::asprintf("%.2f", price);
            const int tx = int(PAD_L + f.chartW + 4);
            if (tx + p.fontMetrics().horizontalAdvance(tag) <= f.W) {
                p.setPen(text_color());
                p.drawText(tx, int(cy + 3), tag);
            }
        }
    }

    const bt::BarRecord& b = st.bars[std::size_t(f.off + ci)];
    const std::optional<double> prev = st.pre && *st.pre != 0.0 ? st.pre : std::nullopt;
    const double change = prev ? (b.close - *prev) / *prev * 100.0 : 0.0;
    QStringList lines;
    lines << QStringLiteral("时间 %1").arg(minute_time_label(b));
    lines << QString::asprintf("开 %.2f  收 %.2f", b.open.value_or(0.0), b.close);
    lines << QString::asprintf("高 %.2f  低 %.2f", b.high.value_or(0.0), b.low.value_or(0.0));
    lines << QString::asprintf("涨跌 %+.2f%%", change);
    const auto it = map.by_bar.find(f.off + ci);
    if (it != map.by_bar.end())
        for (const TradeMark& t : it->second)
            lines << QStringLiteral("%1 %2%3").arg(is_buy(t.dirc) ? QStringLiteral("买") : QStringLiteral("卖"),
                                                   QString::asprintf("%.2f", t.px.value_or(0.0)),
                                                   minute_shares_suffix(t.sh));

    p.setFont(chart_font(9));
    const QFontMetrics nfm = p.fontMetrics();
    const int lh = nfm.height() + 3;
    const int hpad = 8;
    const int vpad = 5;
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, nfm.horizontalAdvance(line));
    const int tw = widest + 2 * hpad;
    const int th = int(lines.size()) * lh + 2 * vpad;
    const double anchor = st.cross_y ? double(*st.cross_y) : PAD_T + f.priceH * 0.5;
    int ix = cx + 12;
    if (ix + tw > f.W - 2)
        ix = cx - tw - 12;
    ix = std::max(2, std::min(f.W - tw - 2, ix));
    const double iy = std::max(2.0, std::min(double(f.H - th - 2), anchor - th / 2.0));
    p.setPen(QPen(QColor(QStringLiteral("#cccccc")), 1));
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRoundedRect(QRectF(ix, iy, tw, th), 4, 4);
    p.setBrush(Qt::NoBrush);
    p.setPen(text_color());
    for (int j2 = 0; j2 < int(lines.size()); ++j2)
        p.drawText(int(ix + hpad), int(iy + vpad + nfm.ascent() + j2 * lh), lines[j2]);
}

} // namespace minute_chart_painter

QString minute_time_label(const bt::BarRecord& bar)
{
    const QString text = bar_date_digits(bar);
    if (text.size() >= 12)
        return text.mid(8, 2) + QLatin1Char(':') + text.mid(10, 2);
    return text;
}

QString minute_shares_suffix(std::optional<double> shares)
{
    if (!shares || *shares == 0.0 || !std::isfinite(*shares))
        return {};
    QString digits = QString::asprintf("%.0f", std::fabs(*shares));
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    if (*shares < 0 && digits != QLatin1String("0"))
        digits.prepend(QLatin1Char('-'));
    return QStringLiteral("  %1股").arg(digits);
}

std::optional<MinuteChartPicture> paint_minute_chart(const MinuteChartState& st, int W, int H)
{
    using namespace minute_chart_painter;
    const int n_total = int(st.bars.size());
    if (n_total == 0)
        return std::nullopt;
    Frame f;
    f.W = W;
    f.H = H;
    f.chartW = W - PAD_L - PAD_R;
    f.priceH = H - PAD_T - PAD_B;
    if (f.chartW <= 20 || f.priceH <= 20)
        return std::nullopt;
    const int visible = std::max(10, std::min(st.max_count, st.count));
    const int max_off = std::max(0, n_total - visible);
    f.off = std::max(0, std::min(max_off, st.off));
    const int end = std::min(n_total, f.off + visible);
    f.n = end - f.off;

    const MinuteTradeMap map = _build_trade_map(st.bars, st.trades, st.idx_valid);
    bool any = false;
    double lo = 0.0;
    double hi = 0.0;
    const auto take = [&](double v) {
        if (!std::isfinite(v))
            return;
        lo = any ? std::min(lo, v) : v;
        hi = any ? std::max(hi, v) : v;
        any = true;
    };
    for (int i = f.off; i < end; ++i) {
        const bt::BarRecord& b = st.bars[std::size_t(i)];
        for (const bt::BarNumber& v : {b.open, b.high, b.low, bt::BarNumber(b.close)})
            if (v)
                take(*v);
    }
    if (st.pre && *st.pre > 0.0)
        take(*st.pre);
    for (double v : map.vals)
        take(v);
    if (!any)
        return std::nullopt;
    double rng = hi - lo;
    if (rng <= 0.0) {
        rng = 0.02 * hi;
        if (rng == 0.0)
            rng = 1.0;
    }
    f.lo = lo - 0.05 * rng;
    f.hi = hi + 0.05 * rng;
    f.slot = double(f.chartW) / std::max(1, f.n);
    const double bw = std::max(1.0, 0.6 * f.slot);

    MinuteChartPicture out;
    out.layout = {PAD_L, f.chartW, f.n, PAD_T, f.priceH, f.lo, f.hi, f.off};
    out.pixmap = QPixmap(W, H);
    out.pixmap.fill(QColor(QStringLiteral("#ffffff")));
    QPainter p(&out.pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);

    p.setPen(QPen(QColor(QStringLiteral("#eeeeee")), 1));
    for (int g = 0; g <= 4; ++g) {
        const int gy = int(PAD_T + g / 4.0 * f.priceH);
        p.drawLine(PAD_L, gy, PAD_L + f.chartW, gy);
    }
    if (st.pre && *st.pre > 0.0 && f.lo <= *st.pre && *st.pre <= f.hi) {
        p.setPen(QPen(text_color(), 1, Qt::DashLine));
        const int py = f.y_of(*st.pre);
        p.drawLine(PAD_L, py, PAD_L + f.chartW, py);
    }
    p.setPen(QPen(text_color(), 1));
    p.setFont(chart_font(8));
    for (double pr : {f.lo, (f.lo + f.hi) / 2.0, f.hi}) {
        const int py = f.y_of(pr);
        if (py < PAD_T || py > PAD_T + f.priceH)
            continue;
        const QString text = QString::asprintf("%.2f", pr);
        const int w = p.fontMetrics().horizontalAdvance(text);
        p.drawText(std::max(2, PAD_L - 2 - w), py + 3, text);
    }

    // Candles are gathered by colour and drawn in four calls: a paint runs
    // on every pointer move.
    std::vector<QLine> wicks[2];
    std::vector<QRectF> bodies[2];
    for (int j = 0; j < f.n; ++j) {
        const bt::BarRecord& b = st.bars[std::size_t(f.off + j)];
        if (!b.open || !b.high || !b.low || !std::isfinite(b.close))
            continue;
        const int side = b.close >= *b.open ? 0 : 1;
        const int x = f.x_of(j);
        wicks[side].emplace_back(x, f.y_of(*b.high), x, f.y_of(*b.low));
        const int yo = f.y_of(*b.open);
        const int yc = f.y_of(b.close);
        bodies[side].emplace_back(x - bw / 2.0, std::min(yo, yc), bw, std::max(1.0, double(std::abs(yo - yc))));
    }
    const QColor colours[2] = {QColor(QStringLiteral("#e53935")), QColor(QStringLiteral("#2e7d32"))};
    for (int side : {0, 1}) {
        p.setPen(QPen(colours[side], 1));
        p.drawLines(wicks[side].data(), int(wicks[side].size()));
        p.setPen(Qt::NoPen);
        p.setBrush(colours[side]);
        p.drawRects(bodies[side].data(), int(bodies[side].size()));
    }
    p.setBrush(Qt::NoBrush);

    paint_trade_marks(p, f, map);

    p.setPen(text_color());
    p.setFont(chart_font(9));
    for (int ci : {0, f.n / 2, f.n - 1}) {
        const QString label = minute_time_label(st.bars[std::size_t(f.off + ci)]);
        if (label.isEmpty())
            continue;
        const int lw = p.fontMetrics().horizontalAdvance(label);
        p.drawText(std::max(2, std::min(W - lw - 2, f.x_of(ci) - lw / 2)), H - 6, label);
    }

    if (st.cross_idx >= 0 && st.cross_idx < f.n)
        paint_crosshair(p, f, st, map);
    p.end();
    return out;
}

} // namespace brindle
