#pragma once
// Timing and role constants of the file-search page.
#include <Qt>

namespace brindle {

inline constexpr int SEARCH_DEBOUNCE_MS = 450;
// The worker's replies handled in one turn of the event loop, at most about.
inline constexpr int FILTER_REPLY_BUDGET_MS = 10;
inline constexpr int FILE_INDEX_VERIFY_INTERVAL = 60; // seconds
inline constexpr int MAX_WATCH_DIRS = 1200;
// Item data role of the value a result cell sorts by.
inline constexpr int SORT_ROLE = Qt::UserRole + 1;
// Item data role set (true) on the name cell of a folder's row.
inline constexpr int FOLDER_ROLE = Qt::UserRole + 2;

} // namespace brindle
