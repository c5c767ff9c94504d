#include "Calendar/core/atomic_file.h"

#include "Calendar/core/deferred_writes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace brindle {
namespace {

std::function<int(AtomicWriteStep)>& atomic_write_fault()
{
    static std::function<int(AtomicWriteStep)> fault;
    return fault;
}

// True when the test seam makes this step fail; errno then holds its error.
bool injected_failure(AtomicWriteStep step)
{
    const auto& fault = atomic_write_fault();
    if (!fault)
        return false;
    const int err = fault(step);
    if (err == 0)
        return false;
    errno = err;
    return true;
}

// A crash after the rename could otherwise lose the new directory entry.
void sync_folder_of(const QString& path)
{
    const int dir =
        ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    ::fsync(dir);
    ::close(dir);
}

[[noreturn]] void fail(const char* step, const QString& path, int err)
{
    throw FileWriteError(std::string(step) + " " + path.toStdString() + ": " + std::strerror(err), path, err);
}

int open_unique_temp(const QString& path, int mode, QByteArray* temp_name)
{
    if (injected_failure(AtomicWriteStep::create))
        return -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = QFile::encodeName(path) + ".tmp." + QByteArray::number(::getpid()) + "."
            + QByteArray::number(QRandomGenerator::global()->generate(), 16);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            *temp_name = name;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

namespace {

void atomic_file_replace(const QString& path, const QByteArray& bytes, int mode, bool flush)
{
    QByteArray temp;
    const int fd = open_unique_temp(path, mode, &temp);
    if (fd < 0)
        fail("cannot create temporary file for", path, errno);
    // The umask may have narrowed the mode; widen back only to what was asked.
    ::fchmod(fd, static_cast<mode_t>(mode));
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = injected_failure(AtomicWriteStep::write) ? -1 : ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            ::unlink(temp.constData());
            fail("cannot write", path, err);
        }
        data += n;
        left -= n;
    }
    if (flush && (injected_failure(AtomicWriteStep::sync) || ::fsync(fd) != 0)) {
        const int err = errno;
        ::close(fd);
        ::unlink(temp.constData());
        fail("cannot flush", path, err);
    }
    if (::close(fd) != 0 || injected_failure(AtomicWriteStep::close)) {
        const int err = errno;
        ::unlink(temp.constData());
        fail("cannot flush", path, err);
    }
    if (injected_failure(AtomicWriteStep::rename)
        || ::rename(temp.constData(), QFile::encodeName(path).constData()) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        fail("cannot replace", path, err);
    }
    if (flush)
        sync_folder_of(path);
}

} // namespace

void write_file_atomic(const QString& path, const QByteArray& bytes, int mode)
{
    if (WritesLater* later = WritesLater::current()) {
        later->hand(path, bytes, mode);
        return;
    }
    write_in_its_turn(path, bytes, mode);
}

void write_file_atomic_now(const QString& path, const QByteArray& bytes, int mode)
{
    atomic_file_replace(path, bytes, mode, true);
}

void replace_file_unflushed(const QString& path, const QByteArray& bytes, int mode)
{
    atomic_file_replace(path, bytes, mode, false);
}

int remove_stale_temp_files(const QString& folder, const QDateTime& older_than)
{
    static const QRegularExpression ours(QStringLiteral("^.+\\.tmp\\.[0-9]+\\.[0-9a-f]{1,8}$"));
    int removed = 0;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        // The pattern is compiled on its first match: most folders hold no temporary file to ask it about.
        const QString name = entry.fileName();
        if (!name.contains(QLatin1String(".tmp.")) || !ours.match(name).hasMatch()
            || entry.lastModified() >= older_than)
            continue;
        if (QFile::remove(entry.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

void _set_atomic_write_fault(std::function<int(AtomicWriteStep)> fault)
{
    atomic_write_fault() = std::move(fault);
}

QByteArray read_file_bytes(const QString& path, bool* ok, qint64 max_bytes)
{
    wait_for_queued_writes(path);
    if (ok)
        *ok = false;
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    if (size > max_bytes)
        return {};
    QByteArray bytes = file.read(size);
    // A byte past the size taken: the file grew meanwhile and may be past the bound.
    if (file.error() != QFileDevice::NoError || (bytes.size() == size && !file.read(1).isEmpty()))
        return {};
    if (ok)
        *ok = true;
    return bytes;
}

} // namespace brindle
