#include "platform/no_replace_rename.h"

#include "platform/byte_paths.h"
#include "platform/disk_fault_seam.h"
#include "platform/os_error_text.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindle {

namespace {

NoReplaceRename no_replace_from_errno(int err)
{
    if (err == EEXIST || err == ENOTEMPTY)
        return {NoReplaceRename::Outcome::TargetExists, QString()};
    return {NoReplaceRename::Outcome::Failed, os_error_text(err)};
}

} // namespace

NoReplaceRename rename_no_replace(const QString& from, const QString& to)
{
    if (const int injected = disk_fault(DiskOp::Rename, from))
        return no_replace_from_errno(injected);
    // Both ends by their bytes and from their folders: any name, any length.
    const EntryAt src(from);
    const EntryAt dst(to);
    if (!src.ok())
        return no_replace_from_errno(src.error());
    if (!dst.ok())
        return no_replace_from_errno(dst.error());
    if (::renameat2(src.dir(), src.name(), dst.dir(), dst.name(), RENAME_NOREPLACE) == 0)
        return {NoReplaceRename::Outcome::Renamed, QString()};
    const int err = errno;
    if (err != EINVAL && err != ENOSYS)
        return no_replace_from_errno(err);
    struct stat st { };
    if (::fstatat(src.dir(), src.name(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return no_replace_from_errno(errno);
    if (S_ISDIR(st.st_mode))
        return no_replace_from_errno(err);
    if (::linkat(src.dir(), src.name(), dst.dir(), dst.name(), 0) != 0)
        return no_replace_from_errno(errno);
    if (::unlinkat(src.dir(), src.name(), 0) != 0) {
        const int unlink_err = errno;
        ::unlinkat(dst.dir(), dst.name(), 0);
        return no_replace_from_errno(unlink_err);
    }
    return {NoReplaceRename::Outcome::Renamed, QString()};
}

} // namespace brindle
