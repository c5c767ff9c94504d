#include "platform/exclusive_copy.h"
#include "platform/fs_name_codec.h"
#include "platform/os_error_text.h"

#include "platform/disk_fault_seam.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindle {

namespace exclusive_copy_detail {

constexpr size_t kChunk = size_t(1) << 20;

ExclusiveCopy copy_failed(int err)
{
    return {ExclusiveCopy::Outcome::Failed, os_error_text(err)};
}

// Closes both descriptors and removes the temporary file on every way out.
struct CopyFiles {
    int in_ = -1;
    int out_ = -1;
    QByteArray temp_;
    ~CopyFiles()
    {
        if (in_ >= 0)
            ::close(in_);
        if (out_ >= 0)
            ::close(out_);
        if (!temp_.isEmpty())
            ::unlink(temp_.constData());
    }
};

int open_temp_beside(const QByteArray& dst, QByteArray& temp)
{
    const int slash = dst.lastIndexOf('/');
    const QByteArray dir = slash >= 0 ? dst.left(slash + 1) : QByteArray();
    const QByteArray base = slash >= 0 ? dst.mid(slash + 1) : dst;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray tag = QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        temp = dir + "." + base.left(120) + "." + tag + ".part";
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Copies all bytes; 0 or an errno, or -1 when `stop` asked to end.
int copy_bytes(int in, int out, const QString& dst, const std::function<bool()>& stop)
{
    bool plain = false;
    std::vector<char> buffer;
    bool first = true;
    for (;;) {
        if (stop && stop())
            return -1;
        if (!first)
            if (const int injected = disk_fault(DiskOp::CopyData, dst))
                return injected;
        first = false;
        ssize_t n = -1;
        if (!plain) {
            n = ::copy_file_range(in, nullptr, out, nullptr, kChunk, 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                plain = true;
                continue;
            }
        } else {
            if (buffer.empty())
                buffer.resize(kChunk);
            n = ::read(in, buffer.data(), buffer.size());
            for (ssize_t done = 0; n > 0 && done < n;) {
                const ssize_t w = ::write(out, buffer.data() + done, size_t(n - done));
                if (w < 0) {
                    if (errno == EINTR)
                        continue;
                    return errno;
                }
                done += w;
            }
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
    }
}

} // namespace exclusive_copy_detail

ExclusiveCopy copy_file_exclusive(const QString& src, const QString& dst, const std::function<bool()>& stop)
{
    using namespace exclusive_copy_detail;
    if (const int injected = disk_fault(DiskOp::CopyOpen, src))
        return copy_failed(injected);
    const QByteArray from = fs_encode(src);
    const QByteArray to = fs_encode(dst);
    CopyFiles files;
    files.in_ = ::open(from.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (files.in_ < 0)
        return copy_failed(errno);
    struct stat st { };
    if (::fstat(files.in_, &st) != 0)
        return copy_failed(errno);
    if (!S_ISREG(st.st_mode))
        return copy_failed(EINVAL);
    struct stat existing { };
    if (::lstat(to.constData(), &existing) == 0)
        return {ExclusiveCopy::Outcome::TargetExists, QString()};
    files.out_ = open_temp_beside(to, files.temp_);
    if (files.out_ < 0) {
        files.temp_.clear();
        return copy_failed(errno);
    }
    const int copied = copy_bytes(files.in_, files.out_, dst, stop);
    if (copied == -1)
        return {ExclusiveCopy::Outcome::Stopped, QString()};
    if (copied != 0)
        return copy_failed(copied);
    ::fchmod(files.out_, st.st_mode & 07777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(files.out_, times);
    const int out = files.out_;
    files.out_ = -1;
    if (::close(out) != 0)
        return copy_failed(errno);
    if (::link(files.temp_.constData(), to.constData()) == 0)
        return {ExclusiveCopy::Outcome::Copied, QString()};
    int err = errno;
    if (err != EEXIST) {
        // File systems without hard links: a rename that refuses to replace.
        if (::renameat2(AT_FDCWD, files.temp_.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
            files.temp_.clear();
            return {ExclusiveCopy::Outcome::Copied, QString()};
        }
        err = errno;
    }
    if (err == EEXIST)
        return {ExclusiveCopy::Outcome::TargetExists, QString()};
    return copy_failed(err);
}

} // namespace brindle
