#pragma once
// A run's record of which source served which bars, and what the backtest
// page shows of it: the data-source list (one row per level, source and
// stretch of days) and a one-line summary. Pure functions over the log.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bt_core/bar_client.h"

namespace brindle::bt {

struct SourceLogEntry {
    std::string freq;
    std::string level;  // _freq_level_label of freq
    std::string source; // concrete source: "tickvault" or the client's tag, "tencent", ..., "synthetic"
    std::string code;
    std::string start; // smallest day (YYYYMMDD) among the bars, "" when none
    std::string end;
    int count = 0;
};

// Rows grouped by (level, source); ranges at most 7 days apart are merged;
// sorted by level rank (99 for unknown levels), display source, start.
std::vector<SourceBreakdownRow> _source_breakdown(const std::vector<SourceLogEntry>& log);

// The summary line, or nullopt when no request was served.
std::optional<std::string> _source_note(const std::map<std::string, int>& counts,
                                        const std::vector<SourceLogEntry>& log, const std::string& source_tag);

} // namespace brindle::bt
