#include "Calendar/winshell/ico_file.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>

#include <stdexcept>

namespace brindle {

namespace {

void put_u16(QByteArray& out, quint16 value)
{
    const quint16 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&le), 2);
}

void put_u32(QByteArray& out, quint32 value)
{
    const quint32 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&le), 4);
}

QByteArray png_bytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG"))
        throw std::runtime_error("PNG encoding failed");
    return bytes;
}

} // namespace

QByteArray ico_file_bytes(const QList<QImage>& images)
{
    if (images.isEmpty())
        throw std::invalid_argument("an icon needs at least one image");
    QList<QByteArray> pngs;
    for (const QImage& image : images) {
        if (image.width() != image.height() || image.width() < 1 || image.width() > 256)
            throw std::invalid_argument("icon images are square, 1 to 256 pixels");
        pngs << png_bytes(image);
    }
    constexpr int kHeader = 6;
    constexpr int kEntry = 16;
    QByteArray out;
    put_u16(out, 0); // reserved
    put_u16(out, 1); // icon, not cursor
    put_u16(out, quint16(images.size()));
    quint32 offset = quint32(kHeader + kEntry * images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        const int side = images[i].width();
        out.append(char(side == 256 ? 0 : side)); // 0 stands for 256
        out.append(char(side == 256 ? 0 : side));
        out.append(char(0)); // no palette
        out.append(char(0));
        put_u16(out, 1);  // colour planes
        put_u16(out, 32); // bits per pixel
        put_u32(out, quint32(pngs[i].size()));
        put_u32(out, offset);
        offset += quint32(pngs[i].size());
    }
    for (const QByteArray& png : pngs)
        out += png;
    return out;
}

QList<QImage> render_icon_sizes(QSvgRenderer& drawing, const QList<int>& sizes)
{
    QList<QImage> images;
    for (const int side : sizes) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        drawing.render(&painter, QRectF(0, 0, side, side));
        painter.end();
        images << image;
    }
    return images;
}

} // namespace brindle
