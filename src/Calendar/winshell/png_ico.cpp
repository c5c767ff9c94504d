#include "Calendar/winshell/png_ico.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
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
    png_image png{};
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

// The entry's size from its header alone; none when it is not a PNG of 1
// to 256 pixels a side.
std::optional<QSize> png_entry_size(const QByteArray& data)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data.constData(), size_t(data.size())))
        return std::nullopt;
    const QSize size(int(png.width), int(png.height));
    png_image_free(&png);
    if (size.width() < 1 || size.height() < 1 || size.width() > 256 || size.height() > 256)
        return std::nullopt;
    return size;
}

struct PngEntry {
    qsizetype offset; // of the PNG bytes in the file
    qsizetype length;
    QSize size;
};

// Holds the file and the entries' sizes; decodes every entry into an icon of
// pixmaps the first time a picture is asked for, and answers from that icon.
// Sizes are answered from the headers, the way Qt's pixmap engine picks
// among pixmaps added for the normal mode and off state.
class LazyPngIcoEngine final : public QIconEngine {
public:
    LazyPngIcoEngine(QByteArray file, QList<PngEntry> entries)
        : file_(std::move(file)), entries_(std::move(entries)) { }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        // Qt's pixmap engine: of the pixmaps at least as large as the request
        // the smallest, else the largest; scaled down to fit the request.
        const PngEntry* best = nullptr;
        const int wanted = size.width() * size.height();
        for (const PngEntry& e : entries_) {
            if (!best) {
                best = &e;
                continue;
            }
            const int a = e.size.width() * e.size.height();
            const int b = best->size.width() * best->size.height();
            const int pick = std::min(a, b) >= wanted ? std::min(a, b) : std::max(a, b);
            if (pick == a)
                best = &e;
        }
        QSize actual = best ? best->size : QSize();
        if (!actual.isNull() && (actual.width() > size.width() || actual.height() > size.height()))
            actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return decoded().pixmap(size, 1.0, mode, state);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        decoded().paint(painter, rect, Qt::AlignCenter, mode, state);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        QList<QSize> sizes;
        if (mode == QIcon::Normal && state == QIcon::Off)
            for (const PngEntry& e : entries_)
                sizes << e.size;
        return sizes;
    }

    bool isNull() override { return entries_.isEmpty(); }
    QString key() const override { return QStringLiteral("LazyPngIcoEngine"); }
    QIconEngine* clone() const override { return new LazyPngIcoEngine(*this); }

private:
    const QIcon& decoded()
    {
        if (!decoded_) {
            QIcon icon;
            for (const PngEntry& e : entries_) {
                const QImage image = decode_png_entry(QByteArray::fromRawData(file_.constData() + e.offset, e.length));
                if (!image.isNull())
                    icon.addPixmap(QPixmap::fromImage(image));
            }
            decoded_ = icon;
        }
        return *decoded_;
    }

    QByteArray file_;
    QList<PngEntry> entries_;
    std::optional<QIcon> decoded_;
};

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
    QList<PngEntry> entries;
    for (quint32 i = 0; i < count; ++i) {
        const qsizetype entry = kHeaderBytes + qsizetype(i) * kEntryBytes;
        const qsizetype size = little_endian(bytes, entry + 8, 4);
        const qsizetype offset = little_endian(bytes, entry + 12, 4);
        if (offset > bytes.size() || size > bytes.size() - offset)
            return std::nullopt;
        const QByteArray data = QByteArray::fromRawData(bytes.constData() + offset, size);
        if (!data.startsWith(QByteArrayView(kPngSignature, sizeof kPngSignature - 1)))
            return std::nullopt;
        const std::optional<QSize> png_size = png_entry_size(data);
        if (!png_size)
            return std::nullopt;
        entries.append({offset, size, *png_size});
    }
    return QIcon(new LazyPngIcoEngine(bytes, std::move(entries)));
}

} // namespace brindle
