#pragma once
// The folder lists of the search settings: normalising them, and the default
// search roots they give. Paths follow the current path policy: the Windows
// form ("C:\", case-insensitive) keeps the drive rules testable, the host
// form compares paths exactly.
#include "Calendar/search_support/path_policy.h"

#include <QString>
#include <QStringList>

namespace brindle {

// The comparison key of a folder: normalised, then case-folded by the policy.
QString _normalized_path_key(const QString& path);

// Entries trimmed, blanks dropped, each normalised (a bare "D:" becomes
// "D:\"), later entries with an equal key dropped; order kept.
QStringList _normalize_dir_list(const QStringList& paths);

// Folder key `a` at or under folder key `b` (trailing separators ignored).
bool _within(const QString& a, const QString& b);

// The roots a query searches when its text names none: the configured roots
// (every drive when empty), where an excluded whole drive is replaced by the
// re-included folders inside it and other excluded roots are dropped.
// `is_folder`, when given, tells which drives are there.
QStringList _default_search_roots(const QStringList& root_dirs, const QStringList& excluded_dirs,
                                  const QStringList& include_dirs, const PathPolicy::DirExists& is_folder = {});

} // namespace brindle

namespace brindle {

// The key result rows, selections and checked paths are matched by: the
// path case-folded by the current policy (exact on the host).
QString _fs_path_key(const QString& path);

} // namespace brindle
