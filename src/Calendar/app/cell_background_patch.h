#pragma once
// A day cell's background drawn from one picture of its look, larger than
// most cells: the picture's corners are copied to the cell's corners and
// its uniform middle fills the rest, copied where the cell is no larger than
// the picture and stretched from the middle row and column where it is. The
// rounded corners and the border do not change with the cell's size and the
// rest of the background is uniform along each edge, so one picture per
// look serves every size with the pixels a full-size drawing gives.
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
    // The size of the picture for that corner.
    static QSize picture_size(int corner);
    // Whether a cell of `size` at device pixel ratio `dpr` is drawn from the
    // picture (else a picture of its own size is drawn).
    static bool fits(QSize size, int corner, qreal dpr);
    // Draws `picture` (picture_size(corner)) over the rectangle (0, 0, size).
    static void draw(QPainter& painter, const QPixmap& picture, int corner, QSize size);

private:
    // The uniform middle of the picture: about the largest cell of a
    // full-screen window, so that nearly every cell is drawn by copies.
    static constexpr int kMiddleWidth = 320;
    static constexpr int kMiddleHeight = 200;
};

} // namespace brindle
