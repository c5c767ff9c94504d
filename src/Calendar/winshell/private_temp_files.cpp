#include "Calendar/winshell/private_temp_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindle {

namespace {

bool usable_private_dir(const QByteArray& path)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st { };
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        return false;
    return true;
}

} // namespace

QString private_temp_dir()
{
    QStringList candidates;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        candidates << runtime + QStringLiteral("/brindlecal");
    candidates << QDir::tempPath() + QStringLiteral("/brindlecal-%1").arg(::geteuid());
    for (const QString& dir : candidates) {
        if (usable_private_dir(QFile::encodeName(dir)))
            return dir;
    }
    return QString();
}

QString reserve_preview_png(const QString& prefix)
{
    const QString dir = private_temp_dir();
    if (dir.isEmpty())
        return QString();
    const QString stem = dir + QLatin1Char('/') + prefix + QString::number(QDateTime::currentMSecsSinceEpoch());
    for (int n = 0; n < 1000; ++n) {
        const QString path = n == 0 ? stem + QStringLiteral(".png") : stem + QStringLiteral("_%1.png").arg(n);
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST)
            return QString();
    }
    return QString();
}

} // namespace brindle
