#pragma once
// The desktop's shared thumbnail cache
// (${XDG_CACHE_HOME:-~/.cache}/thumbnails/<size>/<md5 of the file URI>.png):
// the cover a file manager made for a file, when it is still current.
#include <QImage>
#include <QString>

#include <optional>

namespace brindle {

// The cache file name for `path`: the MD5 of its file URI, in hex, + ".png".
QString thumbnail_cache_name(const QString& path);

// The largest cached thumbnail of `path` whose recorded modification time
// matches the file; none when there is no current one.
std::optional<QImage> cached_thumbnail(const QString& path);

} // namespace brindle
