#pragma once
// The Windows icon container (.ico) for square images of 1 to 256 pixels,
// each entry stored as PNG (the form Qt's icon reader and every current
// system read). Used to build the program's own icon from its drawing.
#include <QByteArray>
#include <QImage>
#include <QList>

class QSvgRenderer;

namespace brindle {

// The file's bytes, entries in the given order. Throws std::invalid_argument
// for an empty list or an image that is not square or is outside 1…256.
QByteArray ico_file_bytes(const QList<QImage>& images);

// The drawing rendered at each size, on a transparent square.
QList<QImage> render_icon_sizes(QSvgRenderer& drawing, const QList<int>& sizes);

} // namespace brindle
