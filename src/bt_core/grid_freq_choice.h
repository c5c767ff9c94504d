#pragma once
// The bar level a grid run is simulated at. A client that forces minute
// bars gets "1m" and a preferred level is taken as it is, both without a
// fetch; otherwise each code's daily bars of the window are the reference
// days, and the finest minute level that covers all of them for every code
// (one missing day tolerated) wins, "1d" when none does. Fetches run one
// after the other on the caller's thread, outside the source log. When the
// choice is a minute level found by fetching, `kept` (if given) receives
// every code's bars at that level, sorted and unique, so that the run does
// not fetch them again (BarClient::log_kept_usage enters them in the log).
#include <optional>
#include <string>
#include <vector>

#include "bt_core/bar_client.h"
#include "bt_core/minute_alignment.h"

namespace brindle::bt {

// Throws what the client throws.
std::string _auto_pick_freq(BarClient& client, const std::vector<std::string>& codes, const std::string& start,
                            const std::string& end, const std::string& fq = {},
                            const std::optional<std::string>& preferred = std::nullopt, CodeBars* kept = nullptr);

} // namespace brindle::bt
