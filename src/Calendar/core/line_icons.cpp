#include "Calendar/core/line_icons.h"

#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <algorithm>
#include <cmath>

namespace brindle {
namespace {

// Positions are worked out in double precision and cut toward zero just
// before they reach the painter's integer forms.
int t(double v)
{
    return static_cast<int>(v);
}

} // namespace

QIcon _market_draw_icon(const IconStrokes& draw_fn, const QColor& color, int size)
{
    QPixmap pixmap(size, size);
    pixmap.setDevicePixelRatio(1.0);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing, true);
        QPen pen{QColor(color)};
        pen.setWidthF(std::max(1.4, size / 10.0));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        draw_fn(p, size);
    }
    return QIcon(pixmap);
}

QIcon _icon_close(const QColor& color, int size)
{
    auto d = [](QPainter& p, int s) {
        const double m = 0.28 * s;
        p.drawLine(t(m), t(m), t(s - m), t(s - m));
        p.drawLine(t(s - m), t(m), t(m), t(s - m));
    };
    return _market_draw_icon(d, color, size);
}

QIcon _icon_search(const QColor& color, int size)
{
    auto d = [](QPainter& p, int s) {
        const double r = 0.32 * s;
        const double cx = 0.4 * s;
        const double cy = 0.4 * s;
        p.drawEllipse(t(cx - r), t(cy - r), t(2 * r), t(2 * r));
        p.drawLine(t(cx + 0.7 * r), t(cy + 0.7 * r), t(0.82 * s), t(0.82 * s));
    };
    return _market_draw_icon(d, color, size);
}

QIcon _icon_refresh(const QColor& color, int size)
{
    auto d = [](QPainter& p, int s) {
        const double r = 0.34 * s;
        const double cx = 0.5 * s;
        const double cy = 0.5 * s;
        const double ax = cx + 0.92 * r;
        const double ay = cy - 0.4 * r;
        p.drawArc(t(cx - r), t(cy - r), t(2 * r), t(2 * r), 30 * 16, 280 * 16);
        p.drawLine(t(ax), t(ay), t(ax - 0.2 * s), t(ay));
        p.drawLine(t(ax), t(ay), t(ax), t(ay + 0.2 * s));
    };
    return _market_draw_icon(d, color, size);
}

QIcon _icon_pin(const QColor& color, int size)
{
    auto d = [](QPainter& p, int s) {
        const double midx = 0.5 * s;
        p.drawLine(t(midx), t(0.78 * s), t(midx), t(0.3 * s));
        p.drawLine(t(midx), t(0.3 * s), t(0.3 * s), t(0.5 * s));
        p.drawLine(t(midx), t(0.3 * s), t(0.7 * s), t(0.5 * s));
        p.drawLine(t(0.22 * s), t(0.78 * s), t(0.78 * s), t(0.78 * s));
    };
    return _market_draw_icon(d, color, size);
}

QIcon _icon_delete(const QColor& color, int size)
{
    auto d = [](QPainter& p, int s) {
        const double r = 0.3 * s;
        const double cx = 0.5 * s;
        const double cy = 0.46 * s;
        p.drawRect(t(cx - r), t(cy), t(2 * r), t(1.2 * r));
        p.drawLine(t(cx - 0.5 * r), t(cy), t(cx + 0.5 * r), t(cy));
        p.drawLine(t(cx), t(cy - 0.6 * r), t(cx), t(cy));
        p.drawLine(t(cx - 0.4 * r), t(cy + 0.5 * r), t(cx + 0.4 * r), t(cy + 0.5 * r));
    };
    return _market_draw_icon(d, color, size);
}

QIcon _icon_add(const QColor& color, int size)
{
    auto d = [](QPainter& p, int s) {
        const double mid = 0.5 * s;
        p.drawLine(t(mid), t(0.25 * s), t(mid), t(0.75 * s));
        p.drawLine(t(0.25 * s), t(mid), t(0.75 * s), t(mid));
    };
    return _market_draw_icon(d, color, size);
}

QIcon _icon_settings(const QColor& color, int size)
{
    auto d = [](QPainter& p, int s) {
        const double cx = 0.5 * s;
        const double cy = 0.5 * s;
        const double r = 0.3 * s;
        const double ri = 0.13 * s;
        p.drawEllipse(t(cx - r), t(cy - r), t(2 * r), t(2 * r));
        p.drawEllipse(t(cx - ri), t(cy - ri), t(2 * ri), t(2 * ri));
        for (int a : {0, 90, 180, 270}) {
            const double rad = a * M_PI / 180.0;
            const double inner = r + 0.02 * s;
            const double outer = r + 0.16 * s;
            p.drawLine(t(cx + std::cos(rad) * inner), t(cy + std::sin(rad) * inner), t(cx + std::cos(rad) * outer),
                       t(cy + std::sin(rad) * outer));
        }
    };
    return _market_draw_icon(d, color, size);
}

} // namespace brindle
