#pragma once
// How many folders the program may watch through inotify, shared by every
// drive's watch table: half the user's limit in all, the rest left to
// other programs. Any thread.
#include <atomic>
#include <memory>

namespace brindle {

class InotifyWatchBudget {
public:
    explicit InotifyWatchBudget(int limit);
    InotifyWatchBudget(const InotifyWatchBudget&) = delete;
    InotifyWatchBudget& operator=(const InotifyWatchBudget&) = delete;

    // The one budget of the program, read from the user's limit once.
    static std::shared_ptr<InotifyWatchBudget> program();

    // Holds one more watch; false when the budget is spent.
    bool take();
    // Hands back `count` watches held.
    void give(int count);

private:
    const int limit_;
    std::atomic<int> held_{0};
};

} // namespace brindle
