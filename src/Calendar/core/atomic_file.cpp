#include "Calendar/core/atomic_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace brindle {
namespace {

[[noreturn]] void fail(const char* step, const QString& path, int err)
{
    throw std::runtime_error(std::string(step) + " " + path.toStdString() + ": " + std::strerror(err));
}

int open_unique_temp(const QString& path, int mode, QByteArray* temp_name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = QFile::encodeName(path) + ".tmp."
            + QByteArray::number(::getpid()) + "."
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

void write_file_atomic(const QString& path, const QByteArray& bytes, int mode)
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
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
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
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        fail("cannot flush", path, err);
    }
    if (::rename(temp.constData(), QFile::encodeName(path).constData()) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        fail("cannot replace", path, err);
    }
}

QByteArray read_file_bytes(const QString& path, bool* ok)
{
    QFile file(path);
    const bool opened = QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? file.readAll() : QByteArray();
}

} // namespace brindle
