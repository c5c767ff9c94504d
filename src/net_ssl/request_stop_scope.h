#pragma once
// A stop test for every request the current thread makes while the scope
// lives, for callers far from the request itself (a data client's fetch
// threads): such requests end with NetError(aborted) soon after the test
// turns true, their name lookup included. Scopes nest; the innermost
// holds. An empty test leaves the thread's requests unstoppable.
#include <functional>

namespace brindle {

class RequestStopScope {
public:
    explicit RequestStopScope(std::function<bool()> should_stop);
    ~RequestStopScope();
    RequestStopScope(const RequestStopScope&) = delete;
    RequestStopScope& operator=(const RequestStopScope&) = delete;

    // The current thread's innermost test, null when none.
    static const std::function<bool()>* current();

private:
    std::function<bool()> should_stop_;
    const std::function<bool()>* outer_;
};

} // namespace brindle
