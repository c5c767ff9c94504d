#include "Calendar/winshell/thumbnail_cache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFile>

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

// The tEXt entries before the image data of a PNG file. Qt's reader folds
// keys at their first colon, and the cache's keys are "Thumb::…".
std::map<QByteArray, QByteArray> png_text_entries(const QByteArray& png)
{
    std::map<QByteArray, QByteArray> entries;
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (!png.startsWith(signature))
        return entries;
    qsizetype at = signature.size();
    while (at + 12 <= png.size()) {
        const auto* p = reinterpret_cast<const uchar*>(png.constData() + at);
        const quint32 length = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
        const QByteArray type = png.mid(at + 4, 4);
        if (length > quint32(png.size() - at - 12) || type == "IDAT" || type == "IEND")
            break;
        if (type == "tEXt") {
            const QByteArray body = png.mid(at + 8, length);
            const qsizetype zero = body.indexOf('\0');
            if (zero > 0)
                entries[body.left(zero)] = body.mid(zero + 1);
        }
        at += 12 + qsizetype(length);
    }
    return entries;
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
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray png = file.readAll();
        const auto text = png_text_entries(png);
        // A thumbnail of an older version of the file is stale.
        const auto stamp = text.find("Thumb::MTime");
        if (stamp == text.end() || stamp->second != mtime.toLatin1())
            continue;
        const auto uri = text.find("Thumb::URI");
        if (uri != text.end() && uri->second != file_uri(path))
            continue;
        QImage image = QImage::fromData(png, "PNG");
        if (!image.isNull())
            return image;
    }
    return std::nullopt;
}

} // namespace brindle
