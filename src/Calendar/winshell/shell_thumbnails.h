#pragma once
// A file's icon as the desktop shows it, and a raw 32-bit pixel buffer as a
// PNG file. Neither raises: failures give the neutral result.
#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace brindle {

// The edge of the desktop's "large" file icon, whatever size is asked for.
inline constexpr int kLargeIconSize = 32;

// What a file's icon is chosen by: whether it is a folder, and the theme
// names of its MIME type (from its name, or its first bytes where the name
// says nothing). Looking them up reads the disk, on any thread.
struct ShellIconFacts {
    bool is_dir = false;
    QString mime_icon;
    QString generic_icon;
};
// None for a missing path.
std::optional<ShellIconFacts> shell_icon_facts(const QString& path);
// The icon the facts choose (the type's theme icon, else Qt's file or
// folder icon) at the large icon size, without reading the file; GUI thread.
std::optional<QImage> shell_icon_image(const ShellIconFacts& facts);

// Both of the above for an existing file or folder; none for a missing path.
std::optional<QImage> _shell_file_thumbnail(const QString& path, int size = 256);

// A top-down 32-bit bitmap: width × height pixels, each blue, green, red,
// alpha, rows exactly 4·width bytes.
struct RawBitmap {
    int width = 0;
    int height = 0;
    QByteArray pixels;
};

// Writes `bitmap` to `out_png` (replacing a file there) with its alpha
// channel; false without writing anything when the bitmap is unusable.
bool _hbitmap_to_png(const RawBitmap& bitmap, const QString& out_png);

} // namespace brindle
