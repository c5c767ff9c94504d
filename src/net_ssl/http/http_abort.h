#pragma once
// A stopping worker's way to cut its own market requests short. The worker
// installs its stop flag for its thread with a MarketAbortScope; every
// market request of that thread then ends soon after the flag turns true,
// and the chains and batch loops stop before their next step.
#include <atomic>

namespace brindle {

class MarketAbortScope {
public:
    explicit MarketAbortScope(const std::atomic<bool>& flag);
    ~MarketAbortScope();
    MarketAbortScope(const MarketAbortScope&) = delete;
    MarketAbortScope& operator=(const MarketAbortScope&) = delete;

private:
    const std::atomic<bool>* previous_;
};

// The stop flag installed on the calling thread, or null.
const std::atomic<bool>* market_abort_flag();
bool market_aborted();
// Throws NetError(aborted) "request aborted" when the thread's flag is set.
void market_throw_if_aborted();

}  // namespace brindle
