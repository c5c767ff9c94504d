#include "platform/byte_paths.h"

#include "platform/fs_name_codec.h"
#include "platform/long_path_dir.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindle {

EntryAt::EntryAt(const QString& path) : dir_(AT_FDCWD)
{
    QByteArray bytes = fs_encode(path);
    while (bytes.size() > 1 && bytes.endsWith('/'))
        bytes.chop(1);
    if (bytes.size() < PATH_MAX) {
        name_ = bytes;
        return;
    }
    const qsizetype cut = bytes.lastIndexOf('/');
    dir_ = open_dir_any_length(cut <= 0 ? QByteArray("/") : bytes.left(cut));
    if (dir_ < 0) {
        error_ = errno;
        return;
    }
    own_dir_ = true;
    name_ = bytes.mid(cut + 1);
}

EntryAt::~EntryAt()
{
    if (!own_dir_)
        return;
    const int saved = errno; // the caller reads the errno of its own call
    ::close(dir_);
    errno = saved;
}

namespace {

// Runs `call` on the entry's folder and name; errno survives the close.
template <typename Call> bool at_entry(const QString& path, Call call)
{
    const EntryAt at(path);
    if (!at.ok()) {
        errno = at.error();
        return false;
    }
    return call(at);
}

} // namespace

bool lstat_path(const QString& path, struct stat* out)
{
    return at_entry(path,
                    [out](const EntryAt& at) { return ::fstatat(at.dir(), at.name(), out, AT_SYMLINK_NOFOLLOW) == 0; });
}

bool stat_path(const QString& path, struct stat* out)
{
    return at_entry(path, [out](const EntryAt& at) { return ::fstatat(at.dir(), at.name(), out, 0) == 0; });
}

bool statx_path(const QString& path, unsigned mask, struct statx* out)
{
    return at_entry(path, [mask, out](const EntryAt& at) { return ::statx(at.dir(), at.name(), 0, mask, out) == 0; });
}

bool path_exists(const QString& path)
{
    struct stat st { };
    return lstat_path(path, &st);
}

bool path_is_dir(const QString& path)
{
    struct stat st { };
    return stat_path(path, &st) && S_ISDIR(st.st_mode);
}

bool path_is_file(const QString& path)
{
    struct stat st { };
    return stat_path(path, &st) && S_ISREG(st.st_mode);
}

int open_path(const QString& path, int flags)
{
    int fd = -1;
    at_entry(path, [&fd, flags](const EntryAt& at) {
        fd = ::openat(at.dir(), at.name(), flags | O_CLOEXEC);
        return fd >= 0;
    });
    return fd;
}

bool read_path_head(const QString& path, qint64 limit, QByteArray* out)
{
    const int fd = open_path(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    out->clear();
    char buf[65536];
    while (out->size() < limit) {
        const ssize_t n = ::read(fd, buf, std::size_t(std::min<qint64>(qint64(sizeof buf), limit - out->size())));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int saved = errno;
            ::close(fd);
            errno = saved;
            return false;
        }
        if (n == 0)
            break;
        out->append(buf, qsizetype(n));
    }
    ::close(fd);
    return true;
}

bool path_reachable_as_text(const QString& path)
{
    const QByteArray bytes = fs_encode(path);
    return bytes.size() < PATH_MAX && bytes == path.toUtf8();
}

} // namespace brindle
