#pragma once
// The one entry of the backtest engine, called on the backtest worker's
// thread: makes sure there is a data client, prepares it for a new run
// (price adjustment, per-run source statistics) and hands the request to
// the grid or the indicator backtest by its `type` ("grid" when absent).
#include <functional>

#include <nlohmann/json_fwd.hpp>

#include "bt_core/backtest_result.h"
#include "bt_core/bar_client.h"
#include "bt_core/indicator_backtest.h"

namespace brindle::bt {

// `client` null: a default Tickvault client for this call only. An unknown
// type answers {"error": "未知回测类型: <type>"}. Throws what the drivers
// throw (BacktestRequestError for an unreadable request number).
BacktestResult run_backtest(const nlohmann::ordered_json& config, BarClient* client = nullptr,
                            const ProgressCallback& progress_cb = {}, const std::function<bool()>& should_stop = {},
                            std::size_t max_workers = 6);

} // namespace brindle::bt
