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
    const PathPolicy& policy = PathPolicy::current();
    QString name = partition;
    const bool drive_form = policy.is_windows() && name.size() == 2 && name[1] == QLatin1Char(':');
    // Windows names ignore case: "C:" and "c:" are one database file.
    if (drive_form)
        name[0] = name[0].toUpper();
    const auto plain = [](QChar c) {
        return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    };
    const QChar sep = policy.separator();
    // Letters, digits and separators (and a drive's colon) as themselves and
    // "_" keep the names databases always had, one partition each. Any other
    // character could meet a separator there ("/mnt/a_b" and "/mnt/a/b"), so
    // such a partition spells it as "-" and its UTF-8 bytes in hex, which no
    // name of the first form holds.
    bool first_form = true;
    for (qsizetype i = 0; i < name.size(); ++i)
        first_form = first_form && (plain(name[i]) || name[i] == sep || (drive_form && i == 1));
    QString safe;
    for (const char byte : name.toUtf8()) {
        const QChar c = QChar::fromLatin1(byte);
        if (plain(c))
            safe += c;
        else if (first_form || c == sep)
            safe += QLatin1Char('_');
        else
            safe += QStringLiteral("-%1").arg(quint8(byte), 2, 16, QLatin1Char('0'));
    }
    return file_index_dir() + QStringLiteral("/fs_") + safe + QStringLiteral(".db");
}

} // namespace brindle
