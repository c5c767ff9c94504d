#pragma once
// A stopping worker's way to cut its own HTTP requests short. The worker
// installs its stop flag for its thread with an HttpAbortScope; every
// request of that thread then ends soon after the flag turns true,
// and the chains and batch loops stop before their next step.
#include <atomic>

namespace brindle {

class HttpAbortScope {
public:
    explicit HttpAbortScope(const std::atomic<bool>& flag);
    ~HttpAbortScope();
    HttpAbortScope(const HttpAbortScope&) = delete;
    HttpAbortScope& operator=(const HttpAbortScope&) = delete;

private:
    const std::atomic<bool>* previous_;
};

// The stop flag installed on the calling thread, or null.
const std::atomic<bool>* http_abort_flag();
bool http_aborted();
// Throws NetError(aborted) "request aborted" when the thread's flag is set.
void http_throw_if_aborted();

} // namespace brindle
