#include "bt_core/backtest_entry.h"

#include <memory>

#include <nlohmann/json.hpp>

#include "bt_core/grid_driver.h"
#include "bt_core/tickvault_client.h"

namespace brindle::bt {

BacktestResult run_backtest(const nlohmann::ordered_json& config, BarClient* client,
                            const ProgressCallback& progress_cb, const std::function<bool()>& should_stop,
                            std::size_t max_workers)
{
    std::unique_ptr<BarClient> own_client;
    if (!client) {
        own_client = std::make_unique<TickvaultClient>();
        client = own_client.get();
    }
    try {
        client->set_fq(request_text(config, "fq", "qfq"));
        client->reset_source_stats();
    } catch (const std::exception&) {
        // A client that cannot be prepared still serves the run.
    }
    const std::string type = request_text(config, "type", "grid");
    if (type == "grid")
        return run_grid(*client, config, progress_cb, should_stop, max_workers);
    if (type == "indicator")
        return BacktestResult(run_indicator(*client, config, progress_cb, should_stop));
    return BacktestResult(nlohmann::ordered_json{{"error", "未知回测类型: " + type}});
}

} // namespace brindle::bt
