#include "Calendar/search_support/search_roots.h"

#include "Calendar/search_support/path_policy.h"

#include <QRegularExpression>

namespace brindle {

std::optional<QString> _search_root_from_token(const QString& token, const PathPolicy::DirExists& is_folder)
{
    const QString word = token.trimmed();
    if (word.isEmpty())
        return std::nullopt;
    const PathPolicy& policy = PathPolicy::current();
    const auto there = [&](const QString& p) { return is_folder ? is_folder(p) : policy.dir_exists(p); };
    if (policy.is_windows()) {
        // A bare drive first: "C:" alone is the working folder of drive C to the host.
        static const QRegularExpression bare(QStringLiteral("^([A-Za-z]):[\\\\/]*$"));
        const auto m = bare.match(word);
        if (m.hasMatch()) {
            const QString root = m.captured(1).toUpper() + QStringLiteral(":\\");
            if (there(root))
                return root;
            return std::nullopt;
        }
        static const QRegularExpression drive_path(QStringLiteral("^[A-Za-z]:[\\\\/]"));
        if (!drive_path.match(word).hasMatch() && !word.startsWith(QLatin1String("\\\\")))
            return std::nullopt;
    } else if (!word.startsWith(QLatin1Char('/'))) {
        return std::nullopt;
    }
    const QString normal = policy.normalise(word);
    if (normal.isEmpty() || !there(normal))
        return std::nullopt;
    return normal;
}

QStringList _all_drive_roots(const PathPolicy::DirExists& is_folder)
{
    return PathPolicy::current().drive_roots(is_folder);
}

QString _join_dir_name(const QString& dirpath, const QString& name)
{
    return PathPolicy::current().join_dir_name(dirpath, name);
}

bool _path_under_nc(const QString& fn, const QString& rk)
{
    return PathPolicy::current().path_under_nc(fn, rk);
}

} // namespace brindle
