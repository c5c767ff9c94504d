#include "search/wake_listeners.h"

namespace brindle {

int WakeListeners::add(std::function<void()> wake)
{
    const std::lock_guard guard(mutex_);
    const int token = ++next_token_;
    wakes_.emplace(token, std::move(wake));
    return token;
}

void WakeListeners::remove(int token)
{
    const std::lock_guard guard(mutex_);
    wakes_.erase(token);
}

void WakeListeners::wake_all()
{
    const std::lock_guard guard(mutex_);
    for (const auto& [token, wake] : wakes_)
        wake();
}

} // namespace brindle
