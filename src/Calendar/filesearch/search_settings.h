#pragma once
// file_search_settings.json: the folders indexed, skipped and re-included,
// whether hidden files count, the last type filter and the row limit.
// Reading never fails and never writes: a missing, unreadable or oddly typed
// file gives the defaults of each key. Writing rewrites the whole file in
// the fixed key order and lets a failed write reach the caller.
#include "Calendar/search_support/search_constants.h"

#include <QString>
#include <QStringList>

namespace brindle {

struct SearchSettings {
    QStringList excluded_dirs;
    QStringList include_dirs;
    QStringList root_dirs;
    bool show_all_files = true;
    int type_filter = 0; // position in file_type_options()
    int max_display_rows = DEFAULT_RESULT_ROWS;
};

SearchSettings _load_search_settings(const QString& file_path);
void _save_search_settings(const QString& file_path, const SearchSettings& settings);

} // namespace brindle
