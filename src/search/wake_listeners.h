#pragma once
// Listeners to be woken from any thread: each is a call that returns at once
// (a write to a wake-up descriptor, say). Taking one away waits for a call
// of it under way, so that what it wakes may end right after.
#include <functional>
#include <map>
#include <mutex>

namespace brindle {

class WakeListeners {
public:
    // The token takes the listener away again.
    int add(std::function<void()> wake);
    void remove(int token);
    void wake_all();

private:
    std::mutex mutex_;
    std::map<int, std::function<void()>> wakes_;
    int next_token_ = 0;
};

} // namespace brindle
