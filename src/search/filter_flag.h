#pragma once
// The switch the search page shares with the filter worker to cancel a
// query from the GUI thread without a signal.
#include <atomic>

namespace brindle {

struct FilterFlag {
    std::atomic<bool> val{false};
};

} // namespace brindle
