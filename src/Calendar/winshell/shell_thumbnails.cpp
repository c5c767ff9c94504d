#include "Calendar/winshell/shell_thumbnails.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>

namespace brindle {

std::optional<QImage> _shell_file_thumbnail(const QString& path, int /*size*/)
{
    try {
        const QFileInfo info(path);
        if (path.isEmpty() || !info.exists())
            return std::nullopt;
        const QIcon type_icon = QFileIconProvider().icon(info);
        QIcon icon = type_icon;
        if (info.isFile()) {
            const QMimeType mime = QMimeDatabase().mimeTypeForFile(info);
            icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName(), type_icon));
        }
        const QImage image = icon.pixmap(kLargeIconSize, kLargeIconSize).toImage();
        if (image.isNull())
            return std::nullopt;
        return image;
    } catch (...) {
        return std::nullopt;
    }
}

bool _hbitmap_to_png(const RawBitmap& bitmap, const QString& out_png)
{
    try {
        const int w = bitmap.width;
        const int h = bitmap.height;
        if (w <= 0 || h <= 0)
            return false;
        if (bitmap.pixels.size() != static_cast<qsizetype>(w) * h * 4)
            return false;
        // Blue, green, red, alpha bytes are ARGB32 words on a little-endian
        // machine; the copy detaches the image from the buffer.
        const QImage image =
            QImage(reinterpret_cast<const uchar*>(bitmap.pixels.constData()), w, h, w * 4, QImage::Format_ARGB32)
                .copy();
        if (image.isNull())
            return false;
        return image.save(out_png, "PNG");
    } catch (...) {
        return false;
    }
}

} // namespace brindle
