#include "Calendar/winshell/shell_thumbnails.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>

namespace brindle {

std::optional<ShellIconFacts> shell_icon_facts(const QString& path)
{
    try {
        const QFileInfo info(path);
        if (path.isEmpty() || !info.exists())
            return std::nullopt;
        ShellIconFacts facts;
        facts.is_dir = info.isDir();
        if (info.isFile()) {
            const QMimeType mime = QMimeDatabase().mimeTypeForFile(info);
            facts.mime_icon = mime.iconName();
            facts.generic_icon = mime.genericIconName();
        }
        return facts;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<QImage> shell_icon_image(const ShellIconFacts& facts)
{
    try {
        const QIcon type_icon =
            QFileIconProvider().icon(facts.is_dir ? QFileIconProvider::Folder : QFileIconProvider::File);
        const QIcon icon = facts.mime_icon.isEmpty()
            ? type_icon
            : QIcon::fromTheme(facts.mime_icon, QIcon::fromTheme(facts.generic_icon, type_icon));
        const QImage image = icon.pixmap(kLargeIconSize, kLargeIconSize).toImage();
        if (image.isNull())
            return std::nullopt;
        return image;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<QImage> _shell_file_thumbnail(const QString& path, int /*size*/)
{
    const std::optional<ShellIconFacts> facts = shell_icon_facts(path);
    return facts ? shell_icon_image(*facts) : std::nullopt;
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
