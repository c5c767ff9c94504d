#include "Calendar/filesearch/search_folder_lists.h"

#include "Calendar/search_support/path_policy.h"
#include "Calendar/search_support/search_roots.h"

#include <QRegularExpression>
#include <QSet>

namespace brindle {

namespace search_folder_lists_detail {

bool is_bare_drive(const QString& p)
{
    return p.size() == 2 && p[1] == QLatin1Char(':') && p[0].isLetter() && p[0].unicode() < 128;
}

// The policy's normal form; a bare drive is its root (Windows form), and a
// path the policy cannot normalise (relative) is kept as typed.
QString normal_form(const QString& trimmed)
{
    const PathPolicy& policy = PathPolicy::current();
    if (policy.is_windows() && is_bare_drive(trimmed))
        return trimmed + QLatin1Char('\\');
    const QString n = policy.normalise(trimmed);
    return n.isEmpty() ? trimmed : n;
}

QString strip_trailing_separators(QString key)
{
    const QChar sep = PathPolicy::current().separator();
    while (key.endsWith(sep))
        key.chop(1);
    return key;
}

bool is_whole_drive(const QString& normal, const QString& key)
{
    const PathPolicy& policy = PathPolicy::current();
    if (policy.is_windows()) {
        if (key.size() < 2 || key[1] != QLatin1Char(':'))
            return false;
        for (int i = 2; i < key.size(); ++i)
            if (key[i] != QLatin1Char('\\'))
                return false;
        return true;
    }
    const QString drive = policy.drive_of(normal);
    return !drive.isEmpty() && policy.drive_root(drive) == normal;
}

} // namespace search_folder_lists_detail

using namespace search_folder_lists_detail;

QString _normalized_path_key(const QString& path)
{
    return PathPolicy::current().case_fold(normal_form(path.trimmed()));
}

QStringList _normalize_dir_list(const QStringList& paths)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString& entry : paths) {
        const QString trimmed = entry.trimmed();
        if (trimmed.isEmpty())
            continue;
        const QString normal = normal_form(trimmed);
        const QString key = PathPolicy::current().case_fold(normal);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        out.append(normal);
    }
    return out;
}

bool _within(const QString& a, const QString& b)
{
    const QString ka = strip_trailing_separators(a);
    const QString kb = strip_trailing_separators(b);
    if (ka == kb)
        return true;
    return ka.startsWith(kb + PathPolicy::current().separator());
}

QStringList _default_search_roots(const QStringList& root_dirs, const QStringList& excluded_dirs,
                                  const QStringList& include_dirs, const PathPolicy::DirExists& is_folder)
{
    const PathPolicy& policy = PathPolicy::current();
    QStringList excluded_keys;
    for (const QString& e : excluded_dirs)
        excluded_keys.append(_normalized_path_key(e));
    const QStringList includes = _normalize_dir_list(include_dirs);
    QStringList include_keys;
    for (const QString& i : includes)
        include_keys.append(policy.case_fold(i));
    QStringList roots = _normalize_dir_list(root_dirs);
    if (roots.isEmpty())
        roots = _all_drive_roots(is_folder);

    const auto within_any = [](const QString& key, const QStringList& keys) {
        for (const QString& k : keys)
            if (_within(key, k))
                return true;
        return false;
    };
    QStringList result;
    QSet<QString> seen;
    for (const QString& root : roots) {
        const QString key = policy.case_fold(root);
        const bool excluded = within_any(key, excluded_keys);
        const bool reincluded = within_any(key, include_keys);
        if (excluded && !reincluded) {
            if (!is_whole_drive(root, key))
                continue;
            for (int i = 0; i < includes.size(); ++i) {
                if (!_within(include_keys[i], key) || seen.contains(include_keys[i]))
                    continue;
                seen.insert(include_keys[i]);
                result.append(includes[i]);
            }
            continue;
        }
        if (seen.contains(key))
            continue;
        seen.insert(key);
        result.append(root);
    }
    return result;
}

} // namespace brindle

namespace brindle {

QString _fs_path_key(const QString& path)
{
    return PathPolicy::current().case_fold(path);
}

} // namespace brindle
