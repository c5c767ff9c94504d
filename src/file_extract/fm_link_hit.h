#pragma once
// Whether a point (viewport coordinates) lies on the "查看" word drawn
// centred in its cell: the word's box is centred with halves rounded down
// (so a cell narrower than the word starts the box left of it), and its
// edge pixels count.
#include <QPoint>
#include <QRect>
#include <QSize>

namespace brindle {

inline int fm_floor_half(int v)
{
    return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

inline bool fm_link_hit(const QPoint& pos, const QRect& cell, const QSize& text)
{
    const int left = cell.left() + fm_floor_half(cell.width() - text.width());
    const int top = cell.top() + fm_floor_half(cell.height() - text.height());
    return pos.x() >= left && pos.x() <= left + text.width() - 1 && pos.y() >= top
        && pos.y() <= top + text.height() - 1;
}

} // namespace brindle
