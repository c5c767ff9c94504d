#pragma once
// A clock in seconds that only the test moves, readable from any thread (a
// server's handler may move it while the client under test waits).
#include <atomic>
#include <functional>

namespace brindle::test {

class ManualClock {
public:
    explicit ManualClock(double start = 1000.0) : now_(start) { }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    void advance(double seconds)
    {
        double t = now_.load();
        while (!now_.compare_exchange_weak(t, t + seconds)) { }
    }
    double now() const { return now_.load(); }
    // Reads this clock; it must outlive every user of the function.
    std::function<double()> reader() const
    {
        return [this] { return now(); };
    }

private:
    std::atomic<double> now_;
};

} // namespace brindle::test
