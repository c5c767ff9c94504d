#pragma once
// Which words of the search text name folders to search in, which drives
// exist, and the path helpers that follow the current path policy.
#include "Calendar/search_support/path_policy.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace brindle {

// A root when the word names an existing folder: an absolute path (Posix), or
// a bare drive, an absolute drive path or a network path (Windows form).
// ".", "..", relative words and drive-relative words stay keywords.
// `is_folder`, when given, looks in place of the path policy's folder test.
std::optional<QString> _search_root_from_token(const QString& token, const PathPolicy::DirExists& is_folder = {});

// The drive roots that exist, in the path policy's order (`is_folder` as above).
QStringList _all_drive_roots(const PathPolicy::DirExists& is_folder = {});

// dirpath + separator + name, without doubling a trailing separator.
QString _join_dir_name(const QString& dirpath, const QString& name);

// fn at or under rk; both already case-folded by the path policy.
bool _path_under_nc(const QString& fn, const QString& rk);

} // namespace brindle
