#include "platform/no_replace_rename.h"

#include "platform/disk_fault_seam.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindle {

namespace {

NoReplaceRename no_replace_from_errno(int err)
{
    if (err == EEXIST || err == ENOTEMPTY)
        return {NoReplaceRename::Outcome::TargetExists, QString()};
    return {NoReplaceRename::Outcome::Failed, QString::fromLocal8Bit(std::strerror(err))};
}

} // namespace

NoReplaceRename rename_no_replace(const QString& from, const QString& to)
{
    if (const int injected = disk_fault(DiskOp::Rename, from))
        return no_replace_from_errno(injected);
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return {NoReplaceRename::Outcome::Renamed, QString()};
    const int err = errno;
    if (err != EINVAL && err != ENOSYS)
        return no_replace_from_errno(err);
    struct stat st {};
    if (::lstat(src.constData(), &st) != 0)
        return no_replace_from_errno(errno);
    if (S_ISDIR(st.st_mode))
        return no_replace_from_errno(err);
    if (::link(src.constData(), dst.constData()) != 0)
        return no_replace_from_errno(errno);
    if (::unlink(src.constData()) != 0) {
        const int unlink_err = errno;
        ::unlink(dst.constData());
        return no_replace_from_errno(unlink_err);
    }
    return {NoReplaceRename::Outcome::Renamed, QString()};
}

} // namespace brindle
