#pragma once
// The indicator backtest: daily bars of every code fetched at once, each
// code simulated on its own with an equal share of the capital, its
// indicator curves added, and the codes merged into one strategy record.
// Runs on the caller's (worker) thread.
#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "bt_core/bar_client.h"
#include "bt_core/request_values.h"

namespace brindle::bt {

using ProgressCallback = std::function<void(double fraction, const std::string& text)>;

// The finished strategy record (type "indicator", codes), the error record
// {"type", "error"} for no code, or {"type", "stopped", "codes"}. Throws
// BacktestRequestError for an unreadable capital, fee or stop loss.
nlohmann::ordered_json run_indicator(BarClient& client, const nlohmann::ordered_json& config,
                                     const ProgressCallback& progress_cb = {},
                                     const std::function<bool()>& should_stop = {});

} // namespace brindle::bt
