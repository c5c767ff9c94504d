#include "market/market_kline_painter.h"

#include "market/crosshair_readout_place.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace brindle {

namespace {

bool kline_painter_row_ok(const KlineRow& r)
{
    return std::isfinite(r.open) && std::isfinite(r.close) && std::isfinite(r.high) && std::isfinite(r.low);
}

double kline_painter_volume(const KlineRow& r)
{
    return std::isfinite(r.volume) ? r.volume : 0.0;
}

} // namespace

std::vector<std::optional<double>> market_moving_average(const KlineRows& rows, int m, int off, int len)
{
    std::vector<std::optional<double>> out(static_cast<size_t>(std::max(0, len)));
    const int n = static_cast<int>(rows.size());
    off = std::max(0, off);
    const int end = std::min(n, off + len);
    // Running sum and count of bad closes over the window ending at row i.
    double sum = 0.0;
    int bad = 0;
    for (int i = std::max(0, off - m + 1); i < end; ++i) {
        const double c = rows[i].close;
        if (std::isfinite(c))
            sum += c;
        else
            ++bad;
        if (i - m >= std::max(0, off - m + 1)) {
            const double o = rows[i - m].close;
            if (std::isfinite(o))
                sum -= o;
            else
                --bad;
        }
        if (i >= off && i >= m - 1 && bad == 0)
            out[static_cast<size_t>(i - off)] = sum / m;
    }
    return out;
}

std::optional<QImage> market_paint_kline_base(const KlineChartInput& in, int W, int H, KlineChartScene* out)
{
    if (!in.rows || in.rows->empty() || W <= 0 || H <= 0)
        return std::nullopt;
    const KlineRows& rows = *in.rows;
    const KlineWindow& win = in.window;
    // The window must lie inside the rows it was made for.
    if (win.len <= 0 || win.off < 0 || static_cast<size_t>(win.off) + static_cast<size_t>(win.len) > rows.size())
        return std::nullopt;
    const int n = win.len;
    const auto bar = [&](int i) -> const KlineRow& { return rows[static_cast<size_t>(win.off + i)]; };
    const QColor& up = in.colors.up;
    const QColor& down = in.colors.down;
    const QColor& txt = in.colors.txt;

    KlineChartScene sc;
    for (size_t k = 0; k < MARKET_MA_PERIODS.size(); ++k)
        sc.ma[k] = market_moving_average(rows, MARKET_MA_PERIODS[k], win.off, n);

    const KlineGeometry g = market_kline_geometry(W, H);

    std::optional<double> lo;
    std::optional<double> hi;
    const auto widen = [&](double v) {
        lo = lo ? std::min(*lo, v) : v;
        hi = hi ? std::max(*hi, v) : v;
    };
    for (int i = 0; i < n; ++i) {
        if (kline_painter_row_ok(bar(i))) {
            widen(bar(i).low);
            widen(bar(i).high);
        }
        for (const auto& ma : sc.ma)
            if (ma[i])
                widen(*ma[i]);
    }
    if (!lo)
        return std::nullopt; // no usable bar in view
    double minP = *lo;
    double maxP = *hi;
    double rng = maxP - minP;
    if (rng <= 0) {
        rng = maxP * 0.02;
        if (rng == 0)
            rng = 1.0;
    }
    minP -= rng * 0.05;
    maxP += rng * 0.05;

    const double slot = static_cast<double>(g.chartW) / n;
    const double bw = std::max(1.0, slot * 0.6);
    sc.layout = {g.padL, g.chartW, n, g.padT, g.volTop, minP, maxP};

    const auto X = [&](int i) { return static_cast<int>(g.padL + i * slot + slot / 2); };
    const auto Y = [&](double p) { return static_cast<int>(g.padT + (1 - (p - minP) / (maxP - minP)) * g.priceH); };

    QImage img(W, H, QImage::Format_RGB32); // opaque: no alpha scan when it becomes a pixmap
    img.fill(QColor(QStringLiteral("#ffffff")));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(QStringLiteral("#eeeeee")), 1));
    p.setFont(market_chart_font(8));
    for (int k = 0; k <= 4; ++k) {
        const int y = static_cast<int>(g.padT + k / 4.0 * g.priceH);
        p.drawLine(g.padL, y, g.padL + g.chartW, y);
    }

    QFontMetrics fm = p.fontMetrics();
    const double base = kline_painter_row_ok(bar(0)) ? bar(0).close : 0.0;
    for (const double price : {minP, (minP + maxP) / 2, maxP}) {
        const int y = Y(price);
        if (y < g.padT || y > g.padT + g.priceH)
            continue;
        p.setPen(txt);
        const QString lt = QString::asprintf("%.2f", price);
        p.drawText(std::max(2, g.padL - 2 - fm.horizontalAdvance(lt)), y + 3, lt);
        if (base != 0) {
            const double chg = (price - base) / base * 100;
            const QString rt = market_fmt_pct(chg);
            p.setPen(chg >= 0 ? up : down);
            p.drawText(std::min(W - fm.horizontalAdvance(rt) - 2, g.padL + g.chartW + 4), y + 3, rt);
        }
    }

    // Candles: wick, then a filled body over it.
    for (int i = 0; i < n; ++i) {
        const KlineRow& r = bar(i);
        if (!kline_painter_row_ok(r))
            continue;
        const QColor& c = r.close >= r.open ? up : down;
        p.setPen(QPen(c, 1));
        p.drawLine(X(i), Y(r.high), X(i), Y(r.low));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        const int yo = Y(r.open);
        const int yc = Y(r.close);
        p.drawRect(QRectF(X(i) - bw / 2, std::min(yo, yc), bw, std::max(1.0, std::abs(static_cast<double>(yo - yc)))));
    }
    p.setBrush(Qt::NoBrush);

    static const char* const ma_colors[] = {"#f5c542", "#b15edb", "#4aa3ff", "#26c6da"};
    for (size_t k = 0; k < sc.ma.size(); ++k) {
        QPolygonF line;
        for (int i = 0; i < n; ++i)
            if (sc.ma[k][i])
                line << QPointF(X(i), Y(*sc.ma[k][i]));
        if (line.size() >= 2) {
            p.setPen(QPen(QColor(QLatin1String(ma_colors[k])), 1));
            p.drawPolyline(line);
        }
    }

    // Volume pane, under the high and low texts that may reach into it.
    // Half-transparent bars on the white pane: while no two bars can share
    // a pixel (a gap of a whole pixel between them) the same colours are
    // painted opaque, blended with white beforehand, which the raster
    // engine fills many times faster than a translucent shape.
    double maxVol = 1.0;
    for (int i = 0; i < n; ++i)
        maxVol = std::max(maxVol, kline_painter_volume(bar(i)));
    const bool bars_apart = std::floor(slot) - bw >= 1.0;
    const auto on_white = [](const QColor& c) {
        return QColor((c.red() + 255) / 2, (c.green() + 255) / 2, (c.blue() + 255) / 2);
    };
    const QColor grey(QStringLiteral("#999999"));
    const std::array<QColor, 3> vol_colors =
        bars_apart ? std::array{on_white(up), on_white(down), on_white(grey)} : std::array{up, down, grey};
    p.setPen(Qt::NoPen);
    p.setOpacity(bars_apart ? 1.0 : 0.5);
    for (int i = 0; i < n; ++i) {
        const KlineRow& r = bar(i);
        const double vh = kline_painter_volume(r) / maxVol * (g.volH - 4);
        p.setBrush(vol_colors[r.close >= r.open ? 0 : (r.close < r.open ? 1 : 2)]);
        p.drawRect(QRectF(X(i) - bw / 2, g.volTop + g.volH - vh, bw, vh));
    }
    p.setOpacity(1.0);
    p.setBrush(Qt::NoBrush);

    // Highest high and lowest low, the earliest on ties.
    for (int i = 0; i < n; ++i) {
        if (!kline_painter_row_ok(bar(i)))
            continue;
        if (sc.high_index < 0 || bar(i).high > bar(sc.high_index).high)
            sc.high_index = i;
        if (sc.low_index < 0 || bar(i).low < bar(sc.low_index).low)
            sc.low_index = i;
    }
    const auto marker_x = [&](int i) { return X(i) + 2 + 40 > g.padL + g.chartW ? X(i) - 40 : X(i) + 2; };
    p.setPen(up);
    p.drawText(marker_x(sc.high_index), Y(bar(sc.high_index).high) - 2,
               QString::asprintf("H:%.2f", bar(sc.high_index).high));
    p.setPen(down);
    p.drawText(marker_x(sc.low_index), Y(bar(sc.low_index).low) + 12,
               QString::asprintf("L:%.2f", bar(sc.low_index).low));

    p.setPen(txt);
    p.setFont(market_chart_font(9));
    fm = p.fontMetrics();
    // Minute bars show the day beside the time once the view spans days.
    const bool spans_days = bar(0).date.size() == 12 && bar(0).date.left(8) != bar(n - 1).date.left(8);
    for (const int i : {0, n / 2, n - 1}) {
        const QString t = spans_days ? market_fmt_kday_time(bar(i).date) : market_fmt_ktime(bar(i).date);
        sc.axis.push_back(t);
        const int lw = fm.horizontalAdvance(t);
        p.drawText(std::max(2, std::min(W - lw - 2, X(i) - lw / 2)), H - 6, t);
    }

    p.end();
    if (out)
        *out = std::move(sc);
    return img;
}

void market_paint_kline_crosshair(QImage& img, const KlineChartInput& in, KlineChartScene& sc)
{
    sc.info.clear();
    sc.info_box = QRect();
    sc.tag_box = QRect();
    if (!in.rows || img.isNull())
        return;
    const KlineRows& rows = *in.rows;
    const KlineWindow& win = in.window;
    if (win.len <= 0 || win.off < 0 || static_cast<size_t>(win.off) + static_cast<size_t>(win.len) > rows.size())
        return;
    const int n = win.len;
    const auto bar = [&](int i) -> const KlineRow& { return rows[static_cast<size_t>(win.off + i)]; };
    const QColor& txt = in.colors.txt;
    const int W = img.width();
    const int H = img.height();
    const KlineGeometry g = market_kline_geometry(W, H);
    const double minP = sc.layout.minP;
    const double maxP = sc.layout.maxP;
    const double slot = static_cast<double>(g.chartW) / n;
    const auto X = [&](int i) { return static_cast<int>(g.padL + i * slot + slot / 2); };
    const int ci = in.cross_idx;
    if (ci < 0 || ci >= n || !kline_painter_row_ok(bar(ci)))
        return;
    const double base = kline_painter_row_ok(bar(0)) ? bar(0).close : 0.0;

    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(market_chart_font(9));
    const QFontMetrics fm = p.fontMetrics();
    // The crosshair's texts stand on boxes of the chart's ground, so that
    // candles and average lines under them do not cross the text.
    const auto backing = [&p](const QRect& box) {
        p.setPen(QColor(QStringLiteral("#c8c8c8")));
        p.setBrush(QColor(255, 255, 255, 235));
        p.drawRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5));
        p.setBrush(Qt::NoBrush);
    };
    {
        const int cx = X(ci);
        const int yh = in.cross_y ? std::clamp(*in.cross_y, g.padT, g.padT + g.priceH) : g.padT + g.priceH / 2;
        p.setPen(QPen(QColor(QStringLiteral("#999999")), 1, Qt::DashLine));
        p.drawLine(cx, g.padT, cx, g.volTop + g.volH);
        p.drawLine(g.padL, yh, g.padL + g.chartW, yh);

        const double price_at_y =
            g.priceH > 0 && maxP != minP ? maxP - static_cast<double>(yh - g.padT) / g.priceH * (maxP - minP) : minP;
        const double pct_at_y = base == 0 ? 0.0 : (price_at_y - base) / base * 100.0;
        const QString tag = QString::asprintf("%.2f  ", price_at_y) + market_fmt_pct(pct_at_y);
        const int lbl_w = fm.horizontalAdvance(tag) + 8;
        const int lbl_h = fm.height() + 2;
        int lx = g.padL + g.chartW + 2;
        if (lx + lbl_w > W)
            lx = g.padL + g.chartW - lbl_w - 2;
        int ly = yh - lbl_h / 2;
        if (ly < g.padT)
            ly = g.padT;
        if (ly + lbl_h > g.padT + g.priceH)
            ly = g.padT + g.priceH - lbl_h;
        sc.tag_box = QRect(lx, ly, lbl_w, lbl_h);
        backing(sc.tag_box);
        p.setPen(txt);
        p.drawText(lx + 4, ly + fm.ascent() + 1, tag);

        const KlineRow& r = bar(ci);
        const double ref = ci > 0 && kline_painter_row_ok(bar(ci - 1)) ? bar(ci - 1).close : base;
        const double chg = ref == 0 ? 0.0 : (r.close - ref) / ref * 100;
        sc.info = {
            QStringLiteral("时间 ") + market_fmt_ktime(r.date, true),
            QString::asprintf("开 %.2f  收 %.2f", r.open, r.close),
            QString::asprintf("高 %.2f  低 %.2f", r.high, r.low),
            QStringLiteral("量 ") + market_fmt_vol(kline_painter_volume(r)) + QStringLiteral("  涨幅 ")
                + market_fmt_pct(chg),
        };
        int widest = 0;
        for (const QString& t : sc.info)
            widest = std::max(widest, fm.horizontalAdvance(t));
        const int lh = fm.height() + 3;
        const int tw = widest + 16;
        const int th = 4 * lh + 10;
        sc.info_box = crosshair_readout_box({QSize(tw, th), cx, yh, 12, QRect(2, 2, W - 4, H - 4), sc.tag_box});
        backing(sc.info_box);
        p.setPen(txt);
        for (int j = 0; j < 4; ++j)
            p.drawText(sc.info_box.left() + 8, sc.info_box.top() + 5 + fm.ascent() + j * lh, sc.info[j]);
    }
}

std::optional<QImage> market_paint_kline(const KlineChartInput& in, int W, int H, KlineChartScene* out)
{
    KlineChartScene sc;
    std::optional<QImage> img = market_paint_kline_base(in, W, H, &sc);
    if (!img)
        return std::nullopt;
    market_paint_kline_crosshair(*img, in, sc);
    if (out)
        *out = std::move(sc);
    return img;
}

} // namespace brindle
