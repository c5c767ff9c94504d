#include "platform/freedesktop_trash.h"

#include "platform/byte_paths.h"
#include "platform/fs_name_codec.h"
#include "platform/os_error_text.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindle {

namespace freedesktop_trash_detail {

QString mkdir_error_text(int error)
{
    // What a failed mkdir means for the folder above it.
    if (error == EEXIST)
        return QStringLiteral("已有同名的文件");
    if (error == ENOTDIR)
        return QStringLiteral("上级不是文件夹");
    return os_error_text(error);
}

// Opens a folder of the trash; -1 with errno set.
int open_trash_dir(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// A name in files/ whose info file name ("<name>.trashinfo") still fits in
// one name: a long name is cut at a character boundary, and `n` > 1 adds
// " n" so that earlier items of the same name stay.
QByteArray trash_name(const QByteArray& base, int n)
{
    constexpr qsizetype kRoom = NAME_MAX - qsizetype(sizeof ".trashinfo" - 1);
    const QByteArray suffix = n > 1 ? " " + QByteArray::number(n) : QByteArray();
    QByteArray name = base;
    if (name.size() + suffix.size() > kRoom) {
        name.truncate(kRoom - suffix.size());
        while (!name.isEmpty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80)
            name.chop(1); // no half character
        if (!name.isEmpty() && static_cast<unsigned char>(name.back()) >= 0xC0)
            name.chop(1);
    }
    return name + suffix;
}

// The trash's own move for one entry on the home trash's file system, by
// the entry's bytes: the info file first (created exclusively, as the trash
// specification asks), then a rename that never replaces. 0 or errno.
int move_to_home_trash(const QString& path, const QString& trash)
{
    const int files = open_trash_dir(trash + QStringLiteral("/files"));
    if (files < 0)
        return errno;
    const int info = open_trash_dir(trash + QStringLiteral("/info"));
    if (info < 0) {
        const int e = errno;
        ::close(files);
        return e;
    }
    QByteArray absolute = fs_encode(path);
    if (!absolute.startsWith('/'))
        absolute = QFile::encodeName(QDir::currentPath()) + '/' + absolute;
    const QByteArray base = absolute.mid(absolute.lastIndexOf('/') + 1);
    const QByteArray record = "[Trash Info]\nPath=" + absolute.toPercentEncoding("/") + "\nDeletionDate="
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + "\n";
    const EntryAt from(path);
    int result = from.ok() ? -1 : from.error();
    for (int n = 1; result < 0 && n < 10000; ++n) {
        const QByteArray name = trash_name(base, n);
        const QByteArray info_name = name + ".trashinfo";
        const int fd = ::openat(info, info_name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno != EEXIST)
                result = errno;
            continue;
        }
        const bool written = ::write(fd, record.constData(), std::size_t(record.size())) == record.size();
        const int write_error = written ? 0 : errno;
        ::close(fd);
        if (!written) {
            ::unlinkat(info, info_name.constData(), 0);
            result = write_error != 0 ? write_error : EIO;
            break;
        }
        if (::renameat2(from.dir(), from.name(), files, name.constData(), RENAME_NOREPLACE) == 0) {
            result = 0;
            break;
        }
        const int e = errno;
        ::unlinkat(info, info_name.constData(), 0);
        if (e != EEXIST)
            result = e;
    }
    ::close(files);
    ::close(info);
    return result < 0 ? EEXIST : result;
}

// Makes the absolute `path` and every missing folder above it with mode
// 0700; empty, or the folder that failed and why.
QString make_private_path(const QString& path)
{
    QString at;
    for (const QString& part : QDir::cleanPath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        at += QLatin1Char('/') + part;
        if (QFileInfo(at).isDir())
            continue;
        if (::mkdir(QFile::encodeName(at).constData(), 0700) != 0 && !(errno == EEXIST && QFileInfo(at).isDir()))
            return at + QStringLiteral("（") + mkdir_error_text(errno) + QStringLiteral("）");
    }
    return {};
}

} // namespace freedesktop_trash_detail

using namespace freedesktop_trash_detail;

QString home_trash_dir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
}

QString ensure_home_trash()
{
    const QString trash = home_trash_dir();
    if (trash.isEmpty() || !QDir::isAbsolutePath(trash))
        return QStringLiteral("无法确定回收站目录，文件未删除。");
    for (const char* sub : {"files", "info"}) {
        const QString failed = make_private_path(trash + QLatin1Char('/') + QLatin1String(sub));
        if (!failed.isEmpty())
            return QStringLiteral("无法建立回收站目录：%1，文件未删除。").arg(failed);
    }
    return {};
}

int move_to_trash(const QString& path)
{
    struct stat item { };
    if (!lstat_path(path, &item))
        return errno;
    // Items beside the home trash go there by their bytes, whatever their
    // name or depth; Qt's own move spells the name as text and makes an
    // info file name that may not fit.
    const QString trash = home_trash_dir();
    struct stat files { };
    if (!trash.isEmpty() && ::stat(QFile::encodeName(trash + QStringLiteral("/files")).constData(), &files) == 0
        && files.st_dev == item.st_dev)
        return move_to_home_trash(path, trash);
    // Elsewhere Qt finds the trash of that disk, which it can only do for a
    // path it spells the way the disk does.
    if (!path_reachable_as_text(path))
        return EXDEV;
    QFile f(path);
    errno = 0;
    if (f.moveToTrash())
        return 0;
    const int e = errno;
    return e != 0 ? e : (f.error() != QFileDevice::NoError ? int(f.error()) : -1);
}

QString trash_error_text(int error)
{
    if (error == EXDEV)
        return QStringLiteral("它在另一个磁盘上，而名称含有无法作为文本传递的字节或路径过长，无法放入回收站");
    if (error == -1)
        return QStringLiteral("回收站拒绝了它");
    return os_error_text(error);
}

} // namespace brindle
