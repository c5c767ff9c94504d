#include "platform/folder_ops.h"

#include "platform/disk_fault_seam.h"
#include "platform/fs_name_codec.h"
#include "platform/os_error_text.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace brindle {

namespace folder_ops_detail {

bool fail_with(int err, QString* error)
{
    if (error)
        *error = os_error_text(err);
    return false;
}

bool is_dir(const QByteArray& path)
{
    struct stat st { };
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace folder_ops_detail

bool make_dirs(const QString& path, QString* error)
{
    using namespace folder_ops_detail;
    if (path.isEmpty())
        return fail_with(ENOENT, error);
    if (const int injected = disk_fault(DiskOp::MakeDir, path))
        return fail_with(injected, error);
    const QByteArray full = fs_encode(path);
    if (is_dir(full))
        return true;
    for (qsizetype i = 1; i <= full.size(); ++i) {
        if (i < full.size() && full[i] != '/')
            continue;
        const QByteArray part = full.left(i);
        if (::mkdir(part.constData(), 0777) == 0)
            continue;
        const int err = errno;
        if (err == EEXIST && is_dir(part))
            continue;
        return fail_with(err == EEXIST ? ENOTDIR : err, error);
    }
    return true;
}

bool remove_empty_dir(const QString& path)
{
    if (disk_fault(DiskOp::RemoveDir, path))
        return false;
    return ::rmdir(fs_encode(path).constData()) == 0;
}

} // namespace brindle
