#include "Calendar/filesearch/own_folders.h"

#include "Calendar/filesearch/search_folder_lists.h"
#include "Calendar/search_support/path_policy.h"
#include "Calendar/search_support/self_dirs_cache.h"

namespace brindle {

QStringList _fs_self_dirs()
{
    return *_fs_self_dirs_cached();
}

QStringList _fs_excluded_all(const QStringList& user_excluded)
{
    return _normalize_dir_list(user_excluded + _fs_self_dirs());
}

bool _fs_is_self_path(const QString& path)
{
    if (path.trimmed().isEmpty())
        return false;
    const QString key = _normalized_path_key(path);
    if (key.isEmpty())
        return false;
    const PathPolicy& policy = PathPolicy::current();
    for (const QString& dir : _fs_self_dirs()) {
        if (policy.path_under_nc(key, _normalized_path_key(dir)))
            return true;
    }
    return false;
}

QString _fs_drive_of(const QString& root)
{
    const PathPolicy& policy = PathPolicy::current();
    QString p = root.trimmed();
    if (policy.is_windows()) {
        p.replace(QLatin1Char('/'), QLatin1Char('\\'));
        if (p.startsWith(QLatin1String("\\\\")))
            return QStringLiteral("\\:");
        if (p.size() >= 2 && p[1] == QLatin1Char(':') && p[0].isLetter() && p[0].unicode() < 128)
            return p.left(1).toUpper() + QLatin1Char(':');
        return QStringLiteral("C:");
    }
    const QString normal = policy.normalise(p);
    const QString drive = normal.isEmpty() ? QString() : policy.drive_of(normal);
    return drive.isEmpty() ? QStringLiteral("/") : drive;
}

} // namespace brindle
