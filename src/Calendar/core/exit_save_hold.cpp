#include "Calendar/core/exit_save_hold.h"

#include <condition_variable>
#include <mutex>

namespace brindle {
namespace {

// Never destroyed: the end may come while statics are torn down.
struct SaveHolds {
    std::mutex lock;
    std::condition_variable none_left;
    int held = 0;
};

SaveHolds& save_holds()
{
    static auto* holds = new SaveHolds;
    return *holds;
}

} // namespace

ExitSaveHold::ExitSaveHold()
{
    SaveHolds& holds = save_holds();
    const std::lock_guard<std::mutex> guard(holds.lock);
    ++holds.held;
}

ExitSaveHold::~ExitSaveHold()
{
    SaveHolds& holds = save_holds();
    const std::lock_guard<std::mutex> guard(holds.lock);
    --holds.held;
    holds.none_left.notify_all();
}

bool end_with_no_save_held(void (*end)(int code), int code, bool wait)
{
    SaveHolds& holds = save_holds();
    std::unique_lock<std::mutex> guard(holds.lock, std::defer_lock);
    if (wait) {
        guard.lock();
        holds.none_left.wait(guard, [&] { return holds.held == 0; });
    } else if (!guard.try_lock() || holds.held > 0) {
        return false;
    }
    end(code);
    return true;
}

} // namespace brindle
