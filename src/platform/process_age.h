#pragma once
// Age of this process as the kernel counts it, for the start-up timing log.
#include <optional>
#include <string_view>

namespace brindle {

// Seconds since the kernel created this process (never negative), or none
// when /proc or the clocks cannot be read. The start time is read once per
// process; the clock on every call.
std::optional<double> process_age_seconds();

// The start time (field 22, in clock ticks after boot) of a /proc/<pid>/stat
// line; none when the line is malformed. The command name may hold blanks
// and parentheses, so fields are counted after its last ')'.
std::optional<unsigned long long> stat_start_ticks(std::string_view stat_line);

} // namespace brindle
