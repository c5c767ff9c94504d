#include "uiset/title_bar_icons.h"

#include "uiset/setting_values.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace brindle {
namespace {

QPixmap transparent_canvas(int side)
{
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    return pm;
}

QPen icon_pen(const QColor& color, double width, Qt::PenCapStyle cap = Qt::SquareCap,
              Qt::PenJoinStyle join = Qt::BevelJoin)
{
    QPen pen(color);
    pen.setWidthF(width);
    pen.setCapStyle(cap);
    pen.setJoinStyle(join);
    return pen;
}

// Every supersampled icon: a 2 x size canvas, antialiased, no brush unless
// the drawing sets one.
template <class Draw> QPixmap supersampled(int size, Draw draw)
{
    const int n = 2 * size;
    QPixmap pm = transparent_canvas(n);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(Qt::NoBrush);
    draw(p, static_cast<double>(n));
    p.end();
    return pm;
}

int t(double v)
{
    return static_cast<int>(v);
}

} // namespace

double clamp_icon_dpr(double dpr)
{
    if (!(dpr > 0.0))
        return 1.0;
    return std::min(4.0, dpr);
}

LockIconGeometry lock_icon_geometry(int size, double dpr)
{
    LockIconGeometry g;
    size = std::max(16, size);
    g.dev = std::max(16, static_cast<int>(round_half_even(size * dpr)));
    g.pw = std::max(1, static_cast<int>(round_half_even(1.3 * dpr)));
    const double pw = g.pw;
    g.half = pw / 2.0;
    g.inset = g.half + 2.0;
    g.box = std::max(6.0, g.dev - 2.0 * g.inset);
    auto q = [&](double v) { return round_half_even((v - g.half) / pw) * pw + g.half; };
    auto fit = [&](double v) { return std::min(g.dev - g.inset, std::max(g.inset, q(v))); };

    g.cx = g.dev / 2.0;
    g.body_l = fit(g.cx - 0.36 * g.box);
    g.body_r = 2.0 * g.cx - g.body_l;
    g.body_b = fit(g.dev - g.inset);
    double rad = std::max(pw, 0.3 * g.box);
    const double rest = std::max(2.0 * pw, g.body_b - g.inset - rad);
    const double body_h = rest * 0.72;
    const double straight = rest * 0.28;
    g.body_t = fit(g.body_b - body_h);
    g.beam_top = fit(g.body_t - straight);
    g.rad = std::max(pw * 0.5, std::min(rad, g.beam_top - g.inset));
    g.beam_l = g.cx - g.rad;
    g.beam_r = g.cx + g.rad;
    g.corner = std::max(1.0, 0.1 * g.box);
    g.cy = fit((g.body_t + g.body_b) / 2.0);
    g.sym = std::max(pw, 0.1 * g.box);
    return g;
}

QPixmap paint_minimize_pixmap(const QColor& color, int size)
{
    return supersampled(size, [&](QPainter& p, double n) {
        p.setPen(icon_pen(color, std::max(2.0, 0.06 * n), Qt::RoundCap));
        const double m = 0.27 * n, y = 0.5 * n;
        p.drawLine(t(m), t(y), t(n - m), t(y));
    });
}

QPixmap paint_maximize_pixmap(const QColor& color, int size)
{
    return supersampled(size, [&](QPainter& p, double n) {
        p.setPen(icon_pen(color, std::max(2.0, 0.06 * n)));
        const double m = 0.25 * n, w = n - 2 * m;
        p.drawRect(QRect(t(m), t(m), t(w), t(w)));
    });
}

QPixmap paint_restore_pixmap(const QColor& color, int size)
{
    return supersampled(size, [&](QPainter& p, double n) {
        p.setPen(icon_pen(color, std::max(2.0, 0.05 * n)));
        const double m = 0.16 * n, w = 0.46 * n;
        p.drawRect(QRect(t(m), t(m), t(w), t(w)));
        p.drawRect(QRect(t(n - m - w), t(n - m - w), t(w), t(w)));
    });
}

QPixmap paint_close_pixmap(const QColor& color, int size)
{
    return supersampled(size, [&](QPainter& p, double n) {
        p.setPen(icon_pen(color, std::max(2.0, 0.07 * n), Qt::RoundCap));
        const double m = 0.3 * n;
        p.drawLine(t(m), t(m), t(n - m), t(n - m));
        p.drawLine(t(n - m), t(m), t(m), t(n - m));
    });
}

QPixmap paint_status_dot_pixmap(const QColor& fill, const QColor& border, int size)
{
    return supersampled(size, [&](QPainter& p, double n) {
        p.setPen(icon_pen(border, std::max(2.0, 0.04 * n)));
        p.setBrush(fill);
        p.drawEllipse(QPointF(n / 2.0, n / 2.0), 0.28 * n, 0.28 * n);
    });
}

QPixmap paint_gear_pixmap(const QColor& color, int size)
{
    return supersampled(size, [&](QPainter& p, double n) {
        p.setPen(icon_pen(color, 2.0, Qt::RoundCap, Qt::RoundJoin));
        const double cx = n / 2.0, cy = n / 2.0;
        const int teeth_count = 8;
        const double angle_step = 2.0 * std::numbers::pi / teeth_count;
        const double base_radius = 0.3 * n, tip_radius = 0.5 * n, inner_circle_r = 0.2 * n;
        auto at = [&](double ang, double r) { return QPointF(cx + std::cos(ang) * r, cy + std::sin(ang) * r); };
        QPainterPath path;
        for (int i = 0; i < teeth_count; ++i) {
            const double ang0 = i * angle_step;
            const double ang_tip = ang0 + angle_step / 2.0;
            const double ang1 = (i + 1) * angle_step;
            if (i == 0)
                path.moveTo(at(ang0, base_radius));
            path.quadTo(at(ang_tip, tip_radius), at(ang1, base_radius));
        }
        path.closeSubpath();
        p.drawPath(path);
        p.drawEllipse(QPointF(cx, cy), inner_circle_r, inner_circle_r);
    });
}

QPixmap paint_lock_pixmap(const QColor& color, bool locked, int size, double dpr)
{
    const LockIconGeometry g = lock_icon_geometry(size, dpr);
    QPixmap pm = transparent_canvas(g.dev);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(icon_pen(color, g.pw, Qt::FlatCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(g.body_l, g.body_t, g.body_r - g.body_l, g.body_b - g.body_t), g.corner, g.corner);
    if (locked)
        p.drawLine(QPointF(g.cx, g.cy - g.sym), QPointF(g.cx, g.cy + g.sym));
    else
        p.drawLine(QPointF(g.cx - g.sym, g.cy), QPointF(g.cx + g.sym, g.cy));
    QPainterPath shackle;
    shackle.moveTo(g.beam_l, g.body_t);
    shackle.lineTo(g.beam_l, g.beam_top);
    shackle.arcTo(QRectF(g.beam_l, g.beam_top - g.rad, 2 * g.rad, 2 * g.rad), 180, -180);
    if (locked)
        shackle.lineTo(g.beam_r, g.body_t);
    p.drawPath(shackle);
    p.end();
    // Set only now: a ratio set before painting would scale every coordinate twice.
    pm.setDevicePixelRatio(dpr);
    return pm;
}

namespace {

// Every restyle asks for the title bar's icons again (four times during
// start-up alone), nearly always in the same colours and size: the last
// drawing of each kind is kept and handed out again.
struct KeptTitleIcon {
    QColor first;
    QColor second;
    int size = -1;
    double dpr = 0.0;
    QIcon icon;
};

template <class Paint>
QIcon kept_title_icon(KeptTitleIcon& kept, const QColor& first, const QColor& second, int size, Paint paint,
                      double dpr = 1.0)
{
    if (kept.size != size || kept.first != first || kept.second != second || kept.dpr != dpr || kept.icon.isNull()) {
        kept.icon = QIcon(paint());
        kept.first = first;
        kept.second = second;
        kept.size = size;
        kept.dpr = dpr;
    }
    return kept.icon;
}

} // namespace

QIcon create_gear_icon(const QColor& color, int size)
{
    thread_local KeptTitleIcon kept;
    return kept_title_icon(kept, color, QColor(), size, [&] { return paint_gear_pixmap(color, size); });
}
QIcon create_status_dot_icon(const QColor& fill, const QColor& border, int size)
{
    thread_local KeptTitleIcon kept;
    return kept_title_icon(kept, fill, border, size, [&] { return paint_status_dot_pixmap(fill, border, size); });
}
QIcon create_minimize_icon(const QColor& color, int size)
{
    thread_local KeptTitleIcon kept;
    return kept_title_icon(kept, color, QColor(), size, [&] { return paint_minimize_pixmap(color, size); });
}
QIcon create_maximize_icon(const QColor& color, int size)
{
    thread_local KeptTitleIcon kept;
    return kept_title_icon(kept, color, QColor(), size, [&] { return paint_maximize_pixmap(color, size); });
}
QIcon create_restore_icon(const QColor& color, int size)
{
    thread_local KeptTitleIcon kept;
    return kept_title_icon(kept, color, QColor(), size, [&] { return paint_restore_pixmap(color, size); });
}
QIcon create_close_icon(const QColor& color, int size)
{
    thread_local KeptTitleIcon kept;
    return kept_title_icon(kept, color, QColor(), size, [&] { return paint_close_pixmap(color, size); });
}
QIcon create_lock_icon(const QColor& color, bool locked, int size, double dpr)
{
    // One kept drawing per state: locking and unlocking swap between the two.
    thread_local KeptTitleIcon kept[2];
    const double ratio = clamp_icon_dpr(dpr);
    return kept_title_icon(
        kept[locked ? 1 : 0], color, QColor(), size, [&] { return paint_lock_pixmap(color, locked, size, ratio); },
        ratio);
}

} // namespace brindle
