#pragma once
// Start-up work that fills caches on another core while the main thread builds
// the window: the function runs once on its own thread, and the end of the
// object's life waits for it, so nothing it uses goes away under it.
#include <QtGlobal>
#include <functional>

namespace brindle {

class GuardedThread;

class WarmupThread {
    Q_DISABLE_COPY_MOVE(WarmupThread)
public:
    explicit WarmupThread(std::function<void()> work);
    ~WarmupThread();

private:
    GuardedThread* thread_;
};

} // namespace brindle
