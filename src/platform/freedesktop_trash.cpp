#include "platform/freedesktop_trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace brindle {

namespace freedesktop_trash_detail {

QString mkdir_error_text(int error)
{
    switch (error) {
    case EEXIST:
        return QStringLiteral("已有同名的文件");
    case ENOTDIR:
        return QStringLiteral("上级不是文件夹");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有权限");
    case EROFS:
        return QStringLiteral("只读文件系统");
    case ENOSPC:
        return QStringLiteral("磁盘已满");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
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
    QFile f(path);
    errno = 0;
    if (f.moveToTrash())
        return 0;
    const int e = errno;
    return e != 0 ? e : (f.error() != QFileDevice::NoError ? int(f.error()) : -1);
}

} // namespace brindle
