#pragma once
// The hand-over between one background holiday refresh and the GUI thread's
// poll. Each run has its own state object, so a worker of an earlier run can
// never report into a later one. The worker stores `changed` before `done`
// (release); the poll loads `done` first (acquire), then `changed`.
#include <atomic>

namespace brindle {

struct HolidayRefreshState {
    explicit HolidayRefreshState(int run_no) : run(run_no) {}
    const int run;
    std::atomic<bool> done{false};
    std::atomic<bool> changed{false};
};

} // namespace brindle
