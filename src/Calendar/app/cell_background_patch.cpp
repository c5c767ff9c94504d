#include "Calendar/app/cell_background_patch.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace brindle {

int CellBackgroundPatch::corner_for(const QMargins& margins)
{
    const int border = std::max({margins.left(), margins.top(), margins.right(), margins.bottom(), 0});
    return 12 + border;
}

bool CellBackgroundPatch::fits(QSize size, int corner, qreal dpr)
{
    return dpr == 1.0 && size.width() >= side(corner) && size.height() >= side(corner);
}

void CellBackgroundPatch::draw(QPainter& painter, const QPixmap& picture, int corner, QSize size)
{
    const int c = corner;
    const int middle_w = size.width() - 2 * c;
    const int middle_h = size.height() - 2 * c;
    const int right = size.width() - c;
    const int bottom = size.height() - c;
    const int far = c + 1;  // where the picture's far corners begin
    // Rows of pieces: top, middle (stretched from the picture's middle row), bottom.
    const struct {
        int y, h, from_y, from_h;
    } rows[] = {{0, c, 0, c}, {c, middle_h, c, 1}, {bottom, c, far, c}};
    for (const auto& r : rows) {
        painter.drawPixmap(QRect(0, r.y, c, r.h), picture, QRect(0, r.from_y, c, r.from_h));
        painter.drawPixmap(QRect(c, r.y, middle_w, r.h), picture, QRect(c, r.from_y, 1, r.from_h));
        painter.drawPixmap(QRect(right, r.y, c, r.h), picture, QRect(far, r.from_y, c, r.from_h));
    }
}

} // namespace brindle
