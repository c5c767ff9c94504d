#include "Calendar/core/unreadable_file_guard.h"

#include "Calendar/core/atomic_file.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/set_aside_listener.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace brindle {

void UnreadableFileGuard::remember(const QString& path, JsonLoadStatus status)
{
    pending_ = status == JsonLoadStatus::Unreadable && QFileInfo(path).isFile();
    if (pending_)
        notify_found_unreadable(path);
}

void UnreadableFileGuard::before_write(const QString& path)
{
    if (!pending_)
        return;
    int error = 0;
    if (QFileInfo(path).isFile() && set_aside_unreadable(path, &error).isEmpty())
        throw FileWriteError("cannot keep a copy of " + path.toStdString() + ": " + std::strerror(error), path, error);
    pending_ = false;
}

namespace {

bool taken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// A byte-for-byte copy that keeps the mode and reports why it failed; a
// partial copy is removed.
bool copy_file_bytes(const QString& from, const QString& to, int* error)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        *error = errno;
        return false;
    }
    struct stat st { };
    const mode_t mode = ::fstat(in, &st) == 0 ? (st.st_mode & 07777) : 0600;
    const QByteArray target = QFile::encodeName(to);
    const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (out < 0) {
        *error = errno;
        ::close(in);
        return false;
    }
    std::vector<char> buffer(1 << 20);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n == 0)
            break;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = errno;
            ok = false;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer.data() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0) {
                *error = errno;
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    if (ok && ::fsync(out) != 0) {
        *error = errno;
        ok = false;
    }
    if (::close(out) != 0 && ok) {
        *error = errno;
        ok = false;
    }
    ::close(in);
    if (!ok)
        ::unlink(target.constData());
    return ok;
}

// A link is kept aside as the same link: copying what it points at would put
// a copy of another file (of anything the link names) into the data folder.
bool copy_link(const QString& link, const QString& target)
{
    std::vector<char> text(PATH_MAX + 1);
    const ssize_t n = ::readlink(QFile::encodeName(link).constData(), text.data(), text.size() - 1);
    if (n < 0)
        return false;
    text[std::size_t(n)] = '\0';
    return ::symlink(text.data(), QFile::encodeName(target).constData()) == 0;
}

} // namespace

bool set_aside_before_replacing(const QString& path, qint64 max_bytes,
                                const std::function<bool(const QByteArray&)>& readable)
{
    if (!taken(path))
        return true;
    bool ok = false;
    const QByteArray bytes = read_file_bytes(path, &ok, max_bytes);
    if (ok && readable(bytes))
        return true;
    if (!set_aside_unreadable(path).isEmpty())
        return true;
    _log_note(QStringLiteral("file that cannot be read left in place, not replaced: %1").arg(path));
    return false;
}

QString set_aside_unreadable(const QString& path, int* error)
{
    int failure = 0;
    const QString target = keep_copy_aside(path, &failure);
    if (target.isEmpty()) {
        if (error)
            *error = failure;
        _log_note(QStringLiteral("unreadable file kept in place, copy failed: %1").arg(path));
        return {};
    }
    _log_note(QStringLiteral("unreadable file copied aside before overwrite: %1 -> %2").arg(path, target));
    notify_set_aside(path, target);
    return target;
}

QString keep_copy_aside(const QString& path, int* error)
{
    int failure = 0;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".corrupt-") + stamp;
    for (int n = 1; taken(target); ++n)
        target = path + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
    bool copied = false;
    if (QFileInfo(path).isSymLink()) {
        copied = copy_link(path, target);
        failure = errno;
    } else {
        // A second name for the same bytes costs nothing even for a file of
        // hundreds of megabytes; every writer replaces the file by a rename,
        // so those bytes stay as they are. Where links are not to be had, a copy.
        copied = ::link(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) == 0
            || copy_file_bytes(path, target, &failure);
    }
    if (!copied) {
        if (error)
            *error = failure;
        return {};
    }
    return target;
}

} // namespace brindle
