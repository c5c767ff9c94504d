#include "market/market_minute_painter.h"

#include "market/crosshair_readout_place.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace brindle {

namespace {

bool minute_painter_number(double v)
{
    return std::isfinite(v);
}

QString minute_painter_hm(int m)
{
    return QString::asprintf("%02d:%02d", m / 60, m % 60);
}

} // namespace

bool market_is_index(const QString& name, const QString& code)
{
    return name.contains(QStringLiteral("指数")) || code.startsWith(QLatin1String("sh000"))
        || code.startsWith(QLatin1String("sz399")) || code.startsWith(QLatin1String("sh399"));
}

std::optional<QImage> market_paint_minute_base(const MinuteChartInput& in, int W, int H, MinuteChartScene* out)
{
    if (!in.pts || in.pts->empty() || W <= 0 || H <= 0)
        return std::nullopt;
    const std::vector<IntradayPoint>& pts = *in.pts;
    std::optional<double> pre;
    if (in.pre && minute_painter_number(*in.pre))
        pre = *in.pre;
    const QColor& up = in.colors.up;
    const QColor& down = in.colors.down;
    const QColor& txt = in.colors.txt;
    const int np = static_cast<int>(pts.size());

    // Per-minute volume and running average from the cumulative fields.
    MinuteChartScene sc;
    sc.points.resize(pts.size());
    std::vector<bool> ok(pts.size());
    double prev_vol = 0.0;
    double prev_amt = 0.0;
    for (int i = 0; i < np; ++i) {
        const IntradayPoint& p = pts[i];
        ok[i] = minute_painter_number(p.price);
        const double cv = minute_painter_number(p.volume) ? p.volume : prev_vol;
        const double ca = minute_painter_number(p.amount) ? p.amount : prev_amt;
        sc.points[i] = {p.price, std::max(0.0, cv - prev_vol), cv > 0 ? ca / (cv * 100.0) : p.price};
        prev_vol = cv;
        prev_amt = ca;
    }
    sc.is_index = market_is_index(in.name, in.code);

    const MinuteGeometry g = market_minute_geometry(W, H);

    // Time model; a point with a bad price is never valid.
    sc.mds.resize(pts.size());
    sc.els.resize(pts.size());
    std::vector<int> valid;
    for (int i = 0; i < np; ++i) {
        if (!ok[i])
            continue;
        sc.mds[i] = market_minute_of_day(pts[i].time);
        sc.els[i] = market_elapsed_minute(sc.mds[i]);
        if (sc.els[i])
            valid.push_back(i);
    }
    if (valid.empty())
        return std::nullopt;

    // Price range over every point with a price (valid or not).
    double minP = sc.points[valid.front()].price;
    double maxP = minP;
    for (int i = 0; i < np; ++i) {
        if (!ok[i])
            continue;
        minP = std::min(minP, sc.points[i].price);
        maxP = std::max(maxP, sc.points[i].price);
        if (!sc.is_index && minute_painter_number(sc.points[i].avg)) {
            minP = std::min(minP, sc.points[i].avg);
            maxP = std::max(maxP, sc.points[i].avg);
        }
    }
    if (pre) {
        minP = std::min(minP, *pre);
        maxP = std::max(maxP, *pre);
    }
    double rng = maxP - minP;
    if (rng <= 0) {
        rng = maxP * 0.02;
        if (rng == 0)
            rng = 1.0;
    }
    minP -= rng * 0.08;
    maxP += rng * 0.08;

    const int e_first = *sc.els[valid.front()];
    const int e_last = *sc.els[valid.back()];
    const int e_span = std::max(1, e_last - e_first);
    sc.layout = {g.padL, g.chartW, e_first, e_last, g.padT, g.priceH, minP, maxP};

    const auto X_e = [&](double e) { return static_cast<int>(g.padL + (e - e_first) / e_span * g.chartW); };
    const auto X = [&](int i) { return X_e(sc.els[i] ? *sc.els[i] : e_first); };
    const auto Y = [&](double p) { return static_cast<int>(g.padT + (1 - (p - minP) / (maxP - minP)) * g.priceH); };

    QImage img(W, H, QImage::Format_RGB32); // opaque: no alpha scan when it becomes a pixmap
    img.fill(QColor(QStringLiteral("#ffffff")));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(market_chart_font(9));

    // Grid and previous close.
    p.setPen(QPen(QColor(QStringLiteral("#eeeeee")), 1));
    for (int k = 0; k <= 4; ++k) {
        const int gy = static_cast<int>(g.padT + k / 4.0 * g.priceH);
        p.drawLine(g.padL, gy, g.padL + g.chartW, gy);
    }
    if (pre) {
        p.setPen(QPen(txt, 1, Qt::DashLine));
        p.drawLine(g.padL, Y(*pre), g.padL + g.chartW, Y(*pre));
    }

    // Average line under the price line.
    if (!sc.is_index) {
        QPolygonF avg;
        for (int i : valid)
            avg << QPointF(X(i), Y(sc.points[i].avg));
        sc.avg_vertices = static_cast<int>(avg.size());
        if (avg.size() >= 2) {
            p.setPen(QPen(QColor(QStringLiteral("#ff9900")), 1));
            p.drawPolyline(avg);
        }
    }
    // The last point of the list decides the colour; a bad last price counts as unchanged.
    const double last = ok[np - 1] ? pts[np - 1].price : sc.points[valid.back()].price;
    {
        QPolygonF line;
        for (int i : valid)
            line << QPointF(X(i), Y(sc.points[i].price));
        if (line.size() >= 2) {
            p.setPen(QPen(!pre || last >= *pre ? up : down, 1.4));
            p.drawPolyline(line);
        }
    }

    // Highest and lowest, first occurrence.
    for (int i = 0; i < np; ++i) {
        if (!ok[i])
            continue;
        if (sc.high_index < 0 || sc.points[i].price > sc.points[sc.high_index].price)
            sc.high_index = i;
        if (sc.low_index < 0 || sc.points[i].price < sc.points[sc.low_index].price)
            sc.low_index = i;
    }
    const auto change = [&](double v) { return pre && *pre != 0 ? (v - *pre) / *pre * 100 : 0.0; };
    {
        p.setFont(market_chart_font(10));
        const QFontMetrics fm = p.fontMetrics();
        const double aMax = sc.points[sc.high_index].price;
        const double aMin = sc.points[sc.low_index].price;
        const QString ht = QString::asprintf("%.2f ", aMax) + market_fmt_pct(change(aMax));
        const QString lt = QString::asprintf("%.2f ", aMin) + market_fmt_pct(change(aMin), false);
        const auto place = [&](int i, const QString& t) {
            const int tw = fm.horizontalAdvance(t);
            const int x = X(i) + 4;
            return x + tw > g.padL + g.chartW ? X(i) - tw - 4 : x;
        };
        p.setPen(up);
        p.drawText(place(sc.high_index, ht), Y(aMax) - 4, ht);
        p.setPen(down);
        p.drawText(place(sc.low_index, lt), Y(aMin) + 14, lt);
    }

    // Scales.
    p.setFont(market_chart_font(9));
    QFontMetrics fm = p.fontMetrics();
    for (const double price : {minP, (minP + maxP) / 2, maxP}) {
        const int py = Y(price);
        if (py < g.padT || py > g.padT + g.priceH)
            continue;
        p.setPen(txt);
        const QString lt = QString::asprintf("%.2f", price);
        p.drawText(std::max(2, g.padL - 4 - fm.horizontalAdvance(lt)), py + 3, lt);
        if (pre && *pre != 0) {
            const double chg = change(price);
            const QString rt = market_fmt_pct(chg);
            p.setPen(chg >= 0 ? up : down);
            p.drawText(std::min(W - fm.horizontalAdvance(rt) - 2, g.padL + g.chartW + 4), py + 3, rt);
        }
    }

    // Volume bars.
    double maxVol = 1.0;
    for (int i = 0; i < np; ++i)
        if (ok[i] && minute_painter_number(sc.points[i].vol))
            maxVol = std::max(maxVol, sc.points[i].vol);
    const double slot = static_cast<double>(g.chartW) / e_span;
    const double barW = std::max(1.0, slot - 1);
    p.setPen(Qt::NoPen);
    p.setOpacity(0.5);
    for (int k : valid) {
        const double bh = sc.points[k].vol / maxVol * g.volH;
        double ref = pre ? *pre : sc.points[k].price;
        if (k > 0 && ok[k - 1])
            ref = sc.points[k - 1].price;
        const double price = sc.points[k].price;
        const QColor c = price == ref ? QColor(QStringLiteral("#999999")) : (price > ref ? up : down);
        p.setBrush(c);
        p.drawRect(QRectF(X(k) - barW / 2, g.volTop + g.volH - bh, barW, bh));
    }
    p.setOpacity(1.0);
    p.setBrush(Qt::NoBrush);

    // Time labels at the session anchors, at least 38 px apart, then the last point's.
    p.setPen(txt);
    std::vector<int> used;
    const auto clamp_x = [&](int x, int tw) { return std::max(2, std::min(W - tw - 2, x)); };
    for (const int anchor : {570, 630, 690, 780, 840, 900}) {
        const int e = *market_elapsed_minute(anchor);
        if (e < e_first || e > e_last || std::find(used.begin(), used.end(), e) != used.end())
            continue;
        used.push_back(e);
        const QString t = minute_painter_hm(anchor);
        const int tw = fm.horizontalAdvance(t);
        const int x = clamp_x(X_e(e) - tw / 2, tw);
        if (!sc.time_labels.empty() && x - sc.time_labels.back().second < 38)
            continue;
        sc.time_labels.emplace_back(t, x);
    }
    {
        const QString t = minute_painter_hm(*sc.mds[valid.back()]);
        if (sc.time_labels.empty() || sc.time_labels.back().first != t) {
            const int tw = fm.horizontalAdvance(t);
            const int x = clamp_x(X_e(e_last) - tw / 2, tw);
            if (sc.time_labels.empty() || x - sc.time_labels.back().second >= 38)
                sc.time_labels.emplace_back(t, x);
        }
    }
    for (const auto& [t, x] : sc.time_labels)
        p.drawText(x, H - 8, t);

    // Title.
    p.setFont(market_chart_font(10));
    p.setPen(in.colors.title);
    sc.title =
        QStringLiteral("%1   %2   %3").arg(in.name, QString::asprintf("%.2f", last), market_fmt_pct(change(last)));
    p.drawText(std::max(4, (W - p.fontMetrics().horizontalAdvance(sc.title)) / 2), 30, sc.title);

    p.end();
    if (out)
        *out = std::move(sc);
    return img;
}

void market_paint_minute_crosshair(QImage& img, const MinuteChartInput& in, MinuteChartScene& sc)
{
    sc.info.clear();
    sc.info_box = QRect();
    sc.tag_box = QRect();
    const int ci = in.cross_idx;
    if (img.isNull() || ci < 0 || static_cast<size_t>(ci) >= sc.points.size()
        || static_cast<size_t>(ci) >= sc.mds.size() || static_cast<size_t>(ci) >= sc.els.size()
        || !minute_painter_number(sc.points[static_cast<size_t>(ci)].price))
        return;
    std::optional<double> pre;
    if (in.pre && minute_painter_number(*in.pre))
        pre = *in.pre;
    const QColor& txt = in.colors.txt;
    const int W = img.width();
    const MinuteGeometry g = market_minute_geometry(W, img.height());
    const IntradayLayout& lay = sc.layout;
    const double minP = lay.minP;
    const double maxP = lay.maxP;
    const int e_first = lay.e_first;
    const int e_span = std::max(1, lay.e_last - lay.e_first);
    const auto X = [&](int i) {
        const double e = sc.els[static_cast<size_t>(i)] ? *sc.els[static_cast<size_t>(i)] : e_first;
        return static_cast<int>(g.padL + (e - e_first) / e_span * g.chartW);
    };
    const auto Y = [&](double v) { return static_cast<int>(g.padT + (1 - (v - minP) / (maxP - minP)) * g.priceH); };
    const auto change = [&](double v) { return pre && *pre != 0 ? (v - *pre) / *pre * 100 : 0.0; };

    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(market_chart_font(9));
    const QFontMetrics fm = p.fontMetrics();
    const MinuteRecord& pt = sc.points[static_cast<size_t>(ci)];
    const int cx = X(ci);
    const int cy = std::clamp(Y(pt.price), g.padT, g.padT + g.priceH);
    const int yh = in.cross_y ? std::clamp(*in.cross_y, g.padT, g.padT + g.priceH) : cy;
    p.setPen(QPen(txt, 1, Qt::DashLine));
    p.drawLine(cx, g.padT, cx, g.volTop);
    p.drawLine(g.padL, yh, g.padL + g.chartW, yh);

    const double price_at_y =
        g.priceH > 0 && maxP != minP ? maxP - static_cast<double>(yh - g.padT) / g.priceH * (maxP - minP) : minP;
    const QString tag = QString::asprintf("%.2f  ", price_at_y) + market_fmt_pct(change(price_at_y));
    const int tag_w = fm.horizontalAdvance(tag) + 8;
    const int tag_h = fm.height() + 2;
    int tx = g.padL + g.chartW + 2;
    if (tx + tag_w > W)
        tx = g.padL + g.chartW - tag_w - 2;
    int ty = std::max(g.padT, yh - tag_h / 2);
    if (ty + tag_h > g.padT + g.priceH)
        ty = g.padT + g.priceH - tag_h;
    sc.tag_box = QRect(tx, ty, tag_w, tag_h);
    p.setPen(txt);
    p.setBrush(Qt::NoBrush);
    p.drawText(tx + 4, ty + fm.ascent() + 1, tag);

    const int md = sc.mds[static_cast<size_t>(ci)].value_or(0);
    sc.info = {
        QString::asprintf("%02d:%02d", md / 60, md % 60),
        QStringLiteral("价格 ") + QString::asprintf("%.2f", pt.price),
        QStringLiteral("涨幅 ") + market_fmt_pct(change(pt.price)),
        pt.vol >= 10000 ? QStringLiteral("成交量 ") + QString::asprintf("%.2f", pt.vol / 10000) + QStringLiteral("万")
                        : QStringLiteral("成交量 ") + QString::number(static_cast<long long>(pt.vol)),
    };
    int widest = 0;
    for (const QString& t : sc.info)
        widest = std::max(widest, fm.horizontalAdvance(t));
    const int lh = fm.height() + 2;
    const int iw = widest + 14;
    const int ih = lh * 4 + 10;
    sc.info_box = crosshair_readout_box(
        {QSize(iw, ih), cx, yh, 10, QRect(g.padL + 2, g.padT + 2, g.chartW - 2, g.priceH - 2), sc.tag_box});
    for (int j = 0; j < 4; ++j)
        p.drawText(sc.info_box.left() + 7, sc.info_box.top() + 5 + fm.ascent() + j * lh, sc.info[j]);
}

std::optional<QImage> market_paint_minute(const MinuteChartInput& in, int W, int H, MinuteChartScene* out)
{
    MinuteChartScene sc;
    std::optional<QImage> img = market_paint_minute_base(in, W, H, &sc);
    if (!img)
        return std::nullopt;
    market_paint_minute_crosshair(*img, in, sc);
    if (out)
        *out = std::move(sc);
    return img;
}

} // namespace brindle
