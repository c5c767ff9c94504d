#pragma once
// Where a day cell's drawn background is one opaque colour: for each pixel
// row, the run of that colour through the middle column. Inside it a text
// line drawn earlier on the same colour can be copied in (LineInk); the
// rounded corners, the border and a translucent fill are not flat.
#include <QImage>
#include <QRect>
#include <QSize>
#include <QRgb>

#include <memory>
#include <utility>
#include <vector>

namespace brindle {

class FlatGround {
public:
    // The flat part of `picture` (a background at a device pixel ratio of 1),
    // or null when its middle pixel is not opaque.
    static std::shared_ptr<const FlatGround> of(const QImage& picture);
    // The flat part of a cell of `size` drawn by CellBackgroundPatch from
    // the picture (`picture` pixels) this ground was made of.
    std::shared_ptr<const FlatGround> patched(int corner, QSize picture, QSize size) const;

    // The colour as the raw pixel of an ARGB32 (premultiplied) or RGB32 target.
    QRgb color() const { return color_; }
    // Whether every pixel of `box` is of the flat colour.
    bool holds(const QRect& box) const;

private:
    QRgb color_ = 0;
    std::vector<std::pair<int, int>> runs_; // first and last x of each row; first > last when the row has none
};

} // namespace brindle
