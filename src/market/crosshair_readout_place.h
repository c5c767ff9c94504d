#pragma once
// Where a chart's crosshair read-out (the block of time, prices and volume)
// stands: beside the pointer, right of it unless it would leave `bounds`,
// level with the crosshair's line, and never over the price tag at the end of
// that line. A read-out that would cover the tag goes to the pointer's other
// side, else above the tag, else below it.
#include <QRect>
#include <QSize>

namespace brindle {

struct CrosshairReadoutPlace {
    QSize size;    // the read-out's box
    int pointer_x; // the crosshair's vertical line
    int line_y;    // its horizontal line
    int gap;       // between the pointer and the box, and the tag and the box
    QRect bounds;  // the box stays inside
    QRect tag;     // the price tag's box; empty for none
};

QRect crosshair_readout_box(const CrosshairReadoutPlace& place);

} // namespace brindle
