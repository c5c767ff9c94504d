#include "market/crosshair_readout_place.h"

#include <algorithm>

namespace brindle {

QRect crosshair_readout_box(const CrosshairReadoutPlace& place)
{
    const int w = place.size.width();
    const int h = place.size.height();
    const QRect& b = place.bounds;
    const auto inside = [&](int x, int y) {
        return QRect(std::max(b.left(), std::min(b.right() + 1 - w, x)),
                     std::max(b.top(), std::min(b.bottom() + 1 - h, y)), w, h);
    };
    const int right = place.pointer_x + place.gap;
    const int left = place.pointer_x - place.gap - w;
    const int first = right + w <= b.right() + 1 ? right : left;
    const int other = first == right ? left : right;
    const int level = place.line_y - h / 2;
    const int above = place.tag.top() - place.gap - h;
    const int below = place.tag.bottom() + 1 + place.gap;
    const QRect preferred = inside(first, level);
    if (place.tag.isEmpty())
        return preferred;
    for (const auto& [x, y] : {std::pair{first, level}, std::pair{other, level}, std::pair{first, above},
                               std::pair{first, below}, std::pair{other, above}, std::pair{other, below}}) {
        const QRect box = inside(x, y);
        if (!box.intersects(place.tag))
            return box;
    }
    return preferred;
}

} // namespace brindle
