#include "market/market_chart_geometry.h"

#include <algorithm>

namespace brindle {

namespace {

int market_chart_floor_half(int v)
{
    // Division by two rounding toward negative infinity, also for odd negatives.
    return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

} // namespace

QSize market_chart_size(QSize owner, std::optional<QRect> avail)
{
    const int mw = owner.width() > 0 ? owner.width() : 1000;
    const int mh = owner.height() > 0 ? owner.height() : 700;
    int w = std::max(420, static_cast<int>(mw * 0.9));
    int h = std::max(320, static_cast<int>(mh * 0.9));
    if (avail) {
        w = std::min(w, std::max(420, avail->width() - 40));
        h = std::min(h, std::max(320, avail->height() - 40));
    }
    return {w, h};
}

QPoint market_chart_clamp(QPoint pos, QSize win, std::optional<QRect> avail)
{
    if (!avail)
        return pos;
    const int x = std::max(avail->x(), std::min(pos.x(), avail->x() + avail->width() - win.width()));
    const int y = std::max(avail->y(), std::min(pos.y(), avail->y() + avail->height() - win.height()));
    return {x, y};
}

QPoint market_chart_centre(QRect owner, QSize win, std::optional<QRect> avail)
{
    const QPoint p(owner.x() + market_chart_floor_half(owner.width() - win.width()),
                   owner.y() + market_chart_floor_half(owner.height() - win.height()));
    return market_chart_clamp(p, win, avail);
}

QColor market_canvas_text_color(const QString& text)
{
    const QColor c = QColor::fromString(text);
    if (!c.isValid())
        return QColor(QStringLiteral("#333333"));
    const double lum = 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue();
    return lum < 190 ? c : QColor(QStringLiteral("#333333"));
}

} // namespace brindle
