#pragma once
// Counts the files written on the thread that made it (a test's GUI thread),
// as the atomic write's first step sees them: a setting written in the click
// is counted, one handed to the line of writes is not.
#include <atomic>

namespace brindle::test {

class WritesOnThisThread {
public:
    WritesOnThisThread();
    ~WritesOnThisThread();
    WritesOnThisThread(const WritesOnThisThread&) = delete;
    WritesOnThisThread& operator=(const WritesOnThisThread&) = delete;

    int count() const { return count_; }

private:
    std::atomic<int> count_{0};
};

} // namespace brindle::test
