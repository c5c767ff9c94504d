#include "search/index_paths.h"

#include "Calendar/core/data_paths.h"
#include "Calendar/search_support/path_policy.h"

namespace brindle {

QString index_normal_path(const QString& path)
{
    const PathPolicy& policy = PathPolicy::current();
    const QString normal = policy.normalise(path);
    if (!normal.isEmpty())
        return normal;
    QString p = path;
    if (policy.is_windows())
        p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return p;
}

QString index_root_key(const QString& root)
{
    return PathPolicy::current().case_fold(index_normal_path(root));
}

QString index_partition(const QString& root)
{
    const PathPolicy& policy = PathPolicy::current();
    const QString normal = policy.normalise(root);
    if (normal.isEmpty())
        return QStringLiteral("root");
    if (policy.is_windows()) {
        if (normal.startsWith(QLatin1String("\\\\"))) {
            const QStringList parts = normal.mid(2).split(QLatin1Char('\\'));
            return QStringLiteral("\\\\") + parts.mid(0, 2).join(QLatin1Char('\\'));
        }
        return normal.left(2);
    }
    const QString drive = policy.drive_of(normal);
    return drive.isEmpty() ? QStringLiteral("root") : drive;
}

QString index_db_path(const QString& partition)
{
    QString safe = partition;
    // Windows names ignore case: "C:" and "c:" are one database file.
    if (PathPolicy::current().is_windows() && safe.size() == 2 && safe[1] == QLatin1Char(':'))
        safe[0] = safe[0].toUpper();
    for (QChar& c : safe)
        if (!((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
              || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
            c = QLatin1Char('_');
    return FILE_INDEX_DIR() + QStringLiteral("/fs_") + safe + QStringLiteral(".db");
}

} // namespace brindle
