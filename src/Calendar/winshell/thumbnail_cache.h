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
// matches the file; none when there is no current one. A cache file that is
// not a whole PNG (a chunk longer than the file), larger than 16 MiB or
// needing more than 64 MB to decode is passed over without decoding it.
std::optional<QImage> cached_thumbnail(const QString& path);

} // namespace brindle
