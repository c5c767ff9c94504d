#pragma once
// The title bar's button icons, painted at run time as line drawings in the
// caller's colour; no icon comes from a file. Most are painted at twice the
// side and antialiased; the lock is painted on the device pixel grid so its
// strokes stay crisp at any screen scale.
#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace brindle {

// The lock's layout in device pixels for a logical side and a pixel ratio.
struct LockIconGeometry {
    int dev = 0; // canvas side
    int pw = 0;  // pen width
    double half = 0, inset = 0, box = 0;
    double cx = 0, body_l = 0, body_r = 0, body_t = 0, body_b = 0;
    double beam_top = 0, rad = 0, beam_l = 0, beam_r = 0;
    double corner = 0, cy = 0, sym = 0;
};

LockIconGeometry lock_icon_geometry(int size, double dpr);

// A usable ratio: not above zero (or not a number) gives 1.0, above 4.0 is 4.0.
double clamp_icon_dpr(double dpr);

// The canvases, exposed so their pixels can be checked.
QPixmap paint_gear_pixmap(const QColor& color, int size = 28);
QPixmap paint_status_dot_pixmap(const QColor& fill, const QColor& border, int size = 30);
QPixmap paint_minimize_pixmap(const QColor& color, int size = 30);
QPixmap paint_maximize_pixmap(const QColor& color, int size = 30);
QPixmap paint_restore_pixmap(const QColor& color, int size = 30);
QPixmap paint_close_pixmap(const QColor& color, int size = 30);
// Carries `dpr` as its device pixel ratio, set after painting.
QPixmap paint_lock_pixmap(const QColor& color, bool locked, int size, double dpr);

QIcon create_gear_icon(const QColor& color, int size = 28);
QIcon create_status_dot_icon(const QColor& fill, const QColor& border, int size = 30);
QIcon create_minimize_icon(const QColor& color, int size = 30);
QIcon create_maximize_icon(const QColor& color, int size = 30);
QIcon create_restore_icon(const QColor& color, int size = 30);
QIcon create_close_icon(const QColor& color, int size = 30);
QIcon create_lock_icon(const QColor& color, bool locked, int size, double dpr);

} // namespace brindle
