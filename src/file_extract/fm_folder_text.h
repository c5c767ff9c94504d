#pragma once
// How the page reads a folder typed into one of its path fields: trimmed
// of white space (ideographic space included), then without trailing
// separators. On Windows paths "/" becomes "\" first and a bare drive "D:"
// gets its root back; on Linux the root "/" stays "/" and "\" is an
// ordinary name character.
#include "Calendar/search_support/path_policy.h"

#include <QString>

namespace brindle {

QString _strip_dir_sep(const QString& p, const PathPolicy& policy = PathPolicy::current());

// The trimmed, normalised folder text of a path field.
QString fm_folder_text(const QString& typed, const PathPolicy& policy = PathPolicy::current());

} // namespace brindle
