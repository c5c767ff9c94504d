#pragma once
// Holds the scripted fetches of a worker thread: a call goes on at once
// unless the calls are held, and then waits until they are let go; the test
// can wait until so many calls have come.
#include <condition_variable>
#include <mutex>

namespace brindle::testmarket {

class HeldCalls {
public:
    // On the worker thread, at the start of a call.
    void enter()
    {
        std::unique_lock lock(mutex_);
        ++entered_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !held_; });
    }
    void set_held(bool held)
    {
        std::lock_guard lock(mutex_);
        held_ = held;
        changed_.notify_all();
    }
    void wait_entered(int n)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return entered_ >= n; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    int entered_ = 0;
};

} // namespace brindle::testmarket
