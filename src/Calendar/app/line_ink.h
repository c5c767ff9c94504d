#pragma once
// One laid-out line of a day cell drawn once onto a flat, opaque ground and
// kept as the pixels it changed. Blending anti-aliased glyphs into the
// window is the dearest part of painting the month grid; on a ground of one
// colour the blend gives the same pixels every time, so a line shown again
// on the same ground (the day numbers, lunar days, festivals and weekly
// tasks of every month) is copied instead of drawn. The pixels match a
// direct draw only on that ground, in that target format, at a device pixel
// ratio of 1: the caller checks the ground under the picture before it
// copies. GUI thread only.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSizeF>

#include <vector>

class QStaticText;

namespace brindle {

class LineInk {
public:
    struct Picture {
        QImage pixels; // null when the line changes no pixel
        QPoint offset; // of the picture's top-left corner from the point the line is drawn at
        QRect at(const QPoint& point) const { return QRect(point + offset, pixels.size()); }
    };

    // The line drawn in `font` and `color` at a whole-pixel point on `ground`
    // (opaque) in `format`, from an earlier call or drawn now. `size` is the
    // laid-out line's size.
    const Picture& on_ground(const QStaticText& glyphs, const QSizeF& size, const QFont& font, const QColor& color,
                             QRgb ground, QImage::Format format);

private:
    struct Entry {
        QRgb color;
        QRgb ground;
        QImage::Format format;
        Picture picture;
    };
    // A line is seen on two or three grounds (other days, today); a line
    // asked for on more drops the oldest.
    static constexpr size_t kMaxGrounds = 4;
    std::vector<Entry> entries_;
};

} // namespace brindle
