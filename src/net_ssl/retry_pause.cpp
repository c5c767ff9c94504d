#include "net_ssl/retry_pause.h"

#include "net_ssl/request_stop_scope.h"
#include "net_ssl/transfer_cut.h"

#include <algorithm>
#include <thread>

namespace brindle {
namespace {

// How soon a stop ends the pause.
constexpr std::chrono::milliseconds kPauseStopPoll{5};

} // namespace

bool requests_stopping()
{
    if (transfers_cut())
        return true;
    const std::function<bool()>* stop = RequestStopScope::current();
    return stop && (*stop)();
}

void pause_between_tries(std::chrono::duration<double> pause, const std::function<bool()>& also_stop)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::nanoseconds>(pause);
    for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
        if (requests_stopping() || (also_stop && also_stop()))
            return;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kPauseStopPoll, end - now));
    }
}

} // namespace brindle
