#pragma once
// The bars of every code of a run, fetched at once on the shared fetch
// threads (fetch_pool.h). Each code's bars come back sorted by date (stable)
// with exact repeats of a date reduced to the first, and the codes in the
// order they were asked for, whatever order the fetches finish in. A code
// whose fetch failed or found nothing is absent.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bt_core/bar_client.h"
#include "bt_core/minute_alignment.h"

namespace brindle::bt {

// True to cancel: fetches not yet started are dropped.
using StopTest = std::function<bool()>;
// Called on the calling thread after each code's fetch: codes whose bars
// came, codes tried (bars or not), of all.
using FetchProgress = std::function<void(std::size_t fetched, std::size_t done, std::size_t total)>;

CodeBars _all_strategy_bars(BarClient& client, const std::vector<std::string>& codes, const std::string& freq,
                            const std::string& start, const std::string& end,
                            const std::optional<std::string>& fq = std::nullopt, const StopTest& should_stop = {},
                            const FetchProgress& on_code_done = {});

// Sorted by date (stable), a repeated date kept once (its first bar).
BarList sorted_unique_bars(BarList bars);

} // namespace brindle::bt
