#pragma once
// A day cell's background drawn from a small square picture as a nine-patch:
// the corners as they are, the edges and the middle stretched from the
// picture's middle row and column. The rounded corners and the border do not
// change with the cell's size and the rest of the background is uniform
// along each edge, so one picture per look serves every size with the same
// pixels a full-size drawing gives.
#include <QMargins>
#include <QSize>

class QPainter;
class QPixmap;

namespace brindle {

class CellBackgroundPatch {
public:
    // The corner of a cell whose border is `margins` wide, with the room a
    // 10 px corner radius needs.
    static int corner_for(const QMargins& margins);
    // The side of the square picture.
    static int side(int corner) { return 2 * corner + 1; }
    // Whether a cell of `size` at device pixel ratio `dpr` is drawn patched
    // (else its picture is drawn at full size).
    static bool fits(QSize size, int corner, qreal dpr);
    // Draws `picture` (side(corner) square) over the rectangle (0, 0, size).
    static void draw(QPainter& painter, const QPixmap& picture, int corner, QSize size);
};

} // namespace brindle
