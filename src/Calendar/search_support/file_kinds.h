#pragma once
// The kind number of an index entry, given once from its last extension.
#include "Calendar/search_support/search_constants.h"
#include <QHash>
#include <QString>

namespace brindle {

// Extension (lower case, no dot) to kind: 76 keys, built once, then read only.
const QHash<QString, int>& _kind_by_ext();

// KIND_FOLDER for folders; else the kind of the text after the last dot, or
// KIND_OTHER when that dot is the first or last character or missing.
int _classify_kind(const QString& name, bool is_dir);

} // namespace brindle
