#include "platform/long_path_dir.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindle {

int open_dir_any_length(const QByteArray& path)
{
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    if (path.size() < PATH_MAX)
        return ::open(path.constData(), kFlags);
    // Stretches of whole components, each well below PATH_MAX.
    int dir = path.startsWith('/') ? ::open("/", kFlags) : ::open(".", kFlags);
    qsizetype at = path.startsWith('/') ? 1 : 0;
    while (dir >= 0 && at < path.size()) {
        qsizetype end = at;
        qsizetype cut = -1;
        while (end < path.size() && end - at < PATH_MAX / 2) {
            if (path.at(end) == '/')
                cut = end;
            ++end;
        }
        if (end == path.size())
            cut = end;
        if (cut <= at) {
            ::close(dir);
            errno = ENAMETOOLONG; // one name longer than a stretch
            return -1;
        }
        const QByteArray part = path.mid(at, cut - at);
        const int next = ::openat(dir, part.constData(), kFlags);
        const int saved = errno;
        ::close(dir);
        errno = saved;
        dir = next;
        at = cut + 1;
    }
    return dir;
}

bool lstat_any_length(const QByteArray& path, struct stat* out)
{
    if (path.size() < PATH_MAX)
        return ::lstat(path.constData(), out) == 0;
    const qsizetype cut = path.lastIndexOf('/');
    const int dir = open_dir_any_length(cut <= 0 ? QByteArray("/") : path.left(cut));
    if (dir < 0)
        return false;
    const bool ok = ::fstatat(dir, path.constData() + cut + 1, out, AT_SYMLINK_NOFOLLOW) == 0;
    const int saved = errno;
    ::close(dir);
    errno = saved;
    return ok;
}

} // namespace brindle
