#include "market/market_spark_pixmap.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace brindle {

double market_dpr()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    return std::isfinite(ratio) && ratio >= 1.0 ? ratio : 1.0;
}

QPixmap market_make_spark(const SparkEntry& sp, const QColor& up, const QColor& down, int w, int h)
{
    if (sp.pts.empty())
        return {};
    double lo = sp.pts.front().price;
    double hi = lo;
    for (const IntradayPoint& p : sp.pts) {
        lo = std::min(lo, p.price);
        hi = std::max(hi, p.price);
    }
    if (sp.pre) {
        lo = std::min(lo, *sp.pre);
        hi = std::max(hi, *sp.pre);
    }
    if (hi == lo) {
        hi += 1.0;
        lo -= 1.0;
    }
    const double dpr = market_dpr();
    QPixmap pm(static_cast<int>(w * dpr), static_cast<int>(h * dpr));
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const int n = static_cast<int>(sp.pts.size());
    const double base = sp.pre.value_or(sp.pts.front().price);
    QPen pen(sp.pts.back().price >= base ? up : down);
    pen.setWidthF(1.0);
    p.setPen(pen);
    const auto x_of = [&](int i) { return 2 + i * (w - 4) / double(std::max(1, n - 1)); };
    const auto y_of = [&](double v) { return h - 2 - (v - lo) / (hi - lo) * (h - 4); };
    for (int i = 0; i + 1 < n; ++i)
        p.drawLine(static_cast<int>(x_of(i)), static_cast<int>(y_of(sp.pts[static_cast<size_t>(i)].price)),
                   static_cast<int>(x_of(i + 1)), static_cast<int>(y_of(sp.pts[static_cast<size_t>(i + 1)].price)));
    p.end();
    return pm;
}

} // namespace brindle
