#pragma once
// One grid backtest: the request read and bounded, the bar level chosen,
// real bars fetched for every code (the client's synthetic fallback off for
// the probe and the fetch, restored on every exit), daily bars for the
// charts (the codes' forward-adjusted daily bars, which also put minute
// prices on the adjusted level), then every (grid width, trade ratio) pair
// simulated on a pool of min(max_workers, variants) threads over one shared
// timeline, and the strategies ranked by total return.
//
// Deterministic: the feed follows the request's code order whatever order
// the fetches finish in, equal returns keep variant order, and when
// variants fail the first failing one in variant order is raised once the
// pool has closed. `progress_cb` and `should_stop` are called on the
// caller's thread only; a stop is seen between fetches, in the retry pause,
// and within a simulated day of being asked (running simulations then end
// early), and answers the stopped record.
#include <cstddef>
#include <functional>

#include <nlohmann/json_fwd.hpp>

#include "bt_core/backtest_result.h"
#include "bt_core/bar_client.h"
#include "bt_core/indicator_backtest.h"

namespace brindle::bt {

// Throws BacktestRequestError for a request number that cannot be read,
// and whatever a failing simulation or the granularity probe throws.
BacktestResult run_grid(BarClient& client, const nlohmann::ordered_json& config,
                        const ProgressCallback& progress_cb = {}, const std::function<bool()>& should_stop = {},
                        std::size_t max_workers = 6);

} // namespace brindle::bt
