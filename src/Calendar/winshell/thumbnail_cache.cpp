#include "Calendar/winshell/thumbnail_cache.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImageReader>

#include <map>
#include <QUrl>

namespace brindle {

namespace {

QString cache_root()
{
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/thumbnails");
}

// Covers are at most 1024 pixels square; anything far larger is not one.
constexpr qint64 kMaxCoverFileBytes = 16 << 20;
constexpr int kCoverAllocationLimitMb = 64;

// The tEXt entries before the image data of a PNG file whose every chunk,
// up to IEND, lies inside the file; none for anything else, so a chunk that
// claims more bytes than the file holds never reaches the decoder. Qt's
// reader folds keys at their first colon, and the cache's keys are "Thumb::…".
std::optional<std::map<QByteArray, QByteArray>> png_text_entries(const QByteArray& png)
{
    std::map<QByteArray, QByteArray> entries;
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (!png.startsWith(signature))
        return std::nullopt;
    qsizetype at = signature.size();
    bool image_data_seen = false;
    while (at + 12 <= png.size()) {
        const auto* p = reinterpret_cast<const uchar*>(png.constData() + at);
        const quint32 length = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
        if (length > quint32(png.size() - at - 12))
            return std::nullopt;
        const QByteArray type = png.mid(at + 4, 4);
        if (type == "IEND")
            return entries;
        image_data_seen = image_data_seen || type == "IDAT";
        if (type == "tEXt" && !image_data_seen) {
            const QByteArray body = png.mid(at + 8, length);
            const qsizetype zero = body.indexOf('\0');
            if (zero > 0)
                entries[body.left(zero)] = body.mid(zero + 1);
        }
        at += 12 + qsizetype(length);
    }
    return std::nullopt;
}

QImage decode_cover(const QByteArray& png)
{
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "PNG");
    reader.setAllocationLimit(kCoverAllocationLimitMb);
    return reader.read();
}

QByteArray file_uri(const QString& path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded();
}

} // namespace

QString thumbnail_cache_name(const QString& path)
{
    return QString::fromLatin1(QCryptographicHash::hash(file_uri(path), QCryptographicHash::Md5).toHex())
        + QStringLiteral(".png");
}

std::optional<QImage> cached_thumbnail(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    const QString name = thumbnail_cache_name(path);
    const QString mtime = QString::number(info.lastModified().toSecsSinceEpoch());
    for (const char* size : {"xx-large", "x-large", "large", "normal"}) {
        QFile file(cache_root() + QLatin1Char('/') + QLatin1String(size) + QLatin1Char('/') + name);
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxCoverFileBytes)
            continue;
        const QByteArray png = file.readAll();
        const auto entries = png_text_entries(png);
        if (!entries)
            continue;
        const auto& text = *entries;
        // A thumbnail of an older version of the file is stale.
        const auto stamp = text.find("Thumb::MTime");
        if (stamp == text.end() || stamp->second != mtime.toLatin1())
            continue;
        const auto uri = text.find("Thumb::URI");
        if (uri != text.end() && uri->second != file_uri(path))
            continue;
        QImage image = decode_cover(png);
        if (!image.isNull())
            return image;
    }
    return std::nullopt;
}

} // namespace brindle
