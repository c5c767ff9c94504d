#include "Calendar/app/line_ink.h"

#include <QPainter>
#include <QStaticText>

#include <cmath>

namespace brindle {

namespace {

// The smallest box of `image` holding every pixel that is not `ground`.
QRect line_ink_bounds(const QImage& image, QRgb ground)
{
    int left = image.width();
    int right = -1;
    int top = image.height();
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (row[x] == ground)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = y;
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

const LineInk::Picture& LineInk::on_ground(const QStaticText& glyphs, const QSizeF& size, const QFont& font,
                                           const QColor& color, QRgb ground, QImage::Format format)
{
    const QRgb rgba = color.rgba();
    for (const Entry& e : entries_)
        if (e.color == rgba && e.ground == ground && e.format == format)
            return e.picture;

    // Room around the line's box for bearings and anti-aliased edges.
    const int margin = std::max(4, int(std::ceil(size.height())));
    QImage canvas(int(std::ceil(size.width())) + 2 * margin, int(std::ceil(size.height())) + 2 * margin, format);
    canvas.fill(ground);
    {
        QPainter painter(&canvas);
        painter.setPen(color);
        painter.setFont(font);
        painter.drawStaticText(QPointF(margin, margin), glyphs);
    }
    Picture picture;
    const QRgb blank = reinterpret_cast<const QRgb*>(canvas.constScanLine(0))[0];
    if (const QRect ink = line_ink_bounds(canvas, blank); !ink.isEmpty()) {
        picture.pixels = canvas.copy(ink);
        picture.offset = ink.topLeft() - QPoint(margin, margin);
    }
    if (entries_.size() >= kMaxGrounds)
        entries_.erase(entries_.begin());
    entries_.push_back({rgba, ground, format, std::move(picture)});
    return entries_.back().picture;
}

} // namespace brindle
