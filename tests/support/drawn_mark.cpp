#include "support/drawn_mark.h"

#include "Calendar/core/color_contrast.h"

#include <QImage>
#include <QWidget>

namespace brindle::test {

DrawnMark drawn_mark(QWidget& mark)
{
    mark.ensurePolished();
    const QImage image = mark.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    DrawnMark drawn;
    // Two pixels in from the left at mid height: inside any corner radius,
    // left of a centred letter.
    drawn.ground = image.pixelColor(2, image.height() / 2);
    double best = 0.0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() < 255)
                continue;
            const double ratio = _contrast_ratio(c, drawn.ground);
            if (ratio > best) {
                best = ratio;
                drawn.letter = c;
            }
        }
    return drawn;
}

} // namespace brindle::test
