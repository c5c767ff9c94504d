#pragma once
// Which words of the search text name folders to search in, which drives
// exist, and the path helpers that follow the current path policy.
#include <QString>
#include <QStringList>
#include <optional>

namespace brindle {

// A root when the word names an existing folder: an absolute path (Posix), or
// a bare drive, an absolute drive path or a network path (Windows form).
// ".", "..", relative words and drive-relative words stay keywords.
std::optional<QString> _search_root_from_token(const QString& token);

// The drive roots that exist, in the path policy's order.
QStringList _all_drive_roots();

// dirpath + separator + name, without doubling a trailing separator.
QString _join_dir_name(const QString& dirpath, const QString& name);

// fn at or under rk; both already case-folded by the path policy.
bool _path_under_nc(const QString& fn, const QString& rk);

} // namespace brindle
