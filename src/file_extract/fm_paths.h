#pragma once
// Small path helpers of the batch tools (Linux forms: "/" only).
#include "platform/fs_name_codec.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sys/stat.h>

namespace brindle {

inline QString fm_join(const QString& dir, const QString& name)
{
    return dir.endsWith(u'/') ? dir + name : dir + u'/' + name;
}

// Everything before the last "/", the root kept; empty without a "/".
inline QString fm_parent(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return {};
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

inline QString fm_clean_abs(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Whether anything is at `path`, a dangling link included.
inline bool fm_lexists(const QString& path)
{
    struct stat st { };
    return ::lstat(fs_encode(path).constData(), &st) == 0;
}

} // namespace brindle
