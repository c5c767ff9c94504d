#pragma once
// The two files of the quote page in the data folder: the watch list
// "market_watchlist.json" (an array of {key, name, code, pinned}) and the
// settings "market_settings.json" (the defaults overlaid by the file's
// members). Both are written whole through a temporary file and a rename;
// a file that exists but cannot be read is copied aside before the first
// write replaces it.
#include <QString>

#include <vector>

#include "Calendar/core/json_io.h"
#include "Calendar/core/unreadable_file_guard.h"
#include "market/watch_item.h"

namespace brindle {

// The defaults of the page settings; "cols_visible" is keyed by column
// numbers in decimal text, as in the file.
Json market_settings_default();
// The auto-refresh period in seconds of "interval" (0-4 for 3, 5, 10, 30,
// 60 s); any other value or type reads as 1 (5 s).
int market_interval_seconds(const Json& settings);
int market_interval_index(const Json& settings);
// Whether a switchable column is shown ("cols_visible" missing or naming
// it true); columns 1 and 5 are always shown.
bool market_column_visible(const Json& settings, int column);

class MarketPageFiles {
public:
    explicit MarketPageFiles(const QString& folder);

    QString watch_path() const { return watch_path_; }
    QString settings_path() const { return settings_path_; }

    // The stored list; empty when the file is missing or unusable in any
    // way (nothing read before the fault is kept). Never throws.
    std::vector<WatchItem> load_watch();
    // Throws std::runtime_error with the reason when the file cannot be written.
    void save_watch(const std::vector<WatchItem>& items);

    // The defaults with the file's members laid over them; the defaults
    // alone for a missing or unusable file. Never throws.
    Json load_settings();
    void save_settings(const Json& settings);

private:
    QString watch_path_;
    QString settings_path_;
    UnreadableFileGuard watch_guard_;
    UnreadableFileGuard settings_guard_;
};

} // namespace brindle
