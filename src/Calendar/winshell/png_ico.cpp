#include "Calendar/winshell/png_ico.h"

#include <QImage>
#include <QPixmap>

#include <png.h>

namespace brindle {

namespace png_ico_detail {

constexpr int kHeaderBytes = 6;
constexpr int kEntryBytes = 16;
constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

// Decoded with libpng's own reader: asking Qt for a PNG by name still loads
// every image-format plugin to see whether one claims PNG.
QImage decode_png_entry(const QByteArray& data)
{
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data.constData(), size_t(data.size())))
        return QImage();
    // QImage::Format_ARGB32 holds each pixel as one 32-bit word.
    png.format = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    if (png.width == 0 || png.height == 0 || png.width > 256 || png.height > 256) {
        png_image_free(&png);
        return QImage();
    }
    QImage image(int(png.width), int(png.height), QImage::Format_ARGB32);
    if (image.isNull()
        || !png_image_finish_read(&png, nullptr, image.bits(), png_int_32(image.bytesPerLine()), nullptr)) {
        png_image_free(&png);
        return QImage();
    }
    return image;
}

quint32 little_endian(const QByteArray& bytes, qsizetype at, int width)
{
    quint32 value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

} // namespace png_ico_detail

std::optional<QIcon> icon_from_png_ico(const QByteArray& bytes)
{
    using namespace png_ico_detail;
    if (bytes.size() < kHeaderBytes || little_endian(bytes, 0, 2) != 0 || little_endian(bytes, 2, 2) != 1)
        return std::nullopt;
    const quint32 count = little_endian(bytes, 4, 2);
    if (count == 0 || kHeaderBytes + qsizetype(count) * kEntryBytes > bytes.size())
        return std::nullopt;
    QIcon icon;
    for (quint32 i = 0; i < count; ++i) {
        const qsizetype entry = kHeaderBytes + qsizetype(i) * kEntryBytes;
        const qsizetype size = little_endian(bytes, entry + 8, 4);
        const qsizetype offset = little_endian(bytes, entry + 12, 4);
        if (offset > bytes.size() || size > bytes.size() - offset)
            return std::nullopt;
        const QByteArray data = QByteArray::fromRawData(bytes.constData() + offset, size);
        if (!data.startsWith(QByteArrayView(kPngSignature, sizeof kPngSignature - 1)))
            return std::nullopt;
        const QImage image = decode_png_entry(data);
        if (image.isNull())
            return std::nullopt;
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace brindle
