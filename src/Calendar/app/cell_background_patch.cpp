#include "Calendar/app/cell_background_patch.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <vector>

namespace brindle {

namespace {

// One stretch of the cell along an axis and where it comes from in the picture.
struct PatchSpan {
    int at;
    int length;
    int from;
    int from_length;
};

// The spans along an axis of `length` from a picture of `picture` pixels:
// two copies when the cell is no longer than the picture, else the middle
// pixel stretched between the two corners.
std::vector<PatchSpan> patch_spans(int length, int picture, int corner)
{
    const int far = length - corner;
    if (length <= picture)
        return {{0, far, 0, far}, {far, corner, picture - corner, corner}};
    return {{0, corner, 0, corner}, {corner, far - corner, corner, 1}, {far, corner, picture - corner, corner}};
}

} // namespace

int CellBackgroundPatch::corner_for(const QMargins& margins)
{
    const int border = std::max({margins.left(), margins.top(), margins.right(), margins.bottom(), 0});
    return 12 + border;
}

QSize CellBackgroundPatch::picture_size(int corner)
{
    return QSize(2 * corner + kMiddleWidth, 2 * corner + kMiddleHeight);
}

bool CellBackgroundPatch::fits(QSize size, int corner, qreal dpr)
{
    return dpr == 1.0 && size.width() > 2 * corner && size.height() > 2 * corner;
}

void CellBackgroundPatch::draw(QPainter& painter, const QPixmap& picture, int corner, QSize size)
{
    const std::vector<PatchSpan> columns = patch_spans(size.width(), picture.width(), corner);
    const std::vector<PatchSpan> rows = patch_spans(size.height(), picture.height(), corner);
    for (const PatchSpan& r : rows)
        for (const PatchSpan& c : columns)
            painter.drawPixmap(QRect(c.at, r.at, c.length, r.length), picture,
                               QRect(c.from, r.from, c.from_length, r.from_length));
}

} // namespace brindle
