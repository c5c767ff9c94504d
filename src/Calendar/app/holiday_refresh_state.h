#pragma once
// The hand-over between one background holiday refresh and the GUI thread.
// Each run has its own state object, so a worker of an earlier run can never
// report into a later one. The worker stores `changed`, `refresh_run` and
// `failure` before `done` (release); the GUI thread, told by the thread's
// queued end, loads `done` first (acquire), then the others.
#include <QString>

#include <atomic>

namespace brindle {

struct HolidayRefreshState {
    explicit HolidayRefreshState(int run_no) : run_(run_no) { }
    const int run_;
    std::atomic<bool> done_{false};
    std::atomic<bool> changed_{false};
    int refresh_run_ = 0; // the holiday manager's number of the run
    QString failure_;     // the status line of a refresh that reached no source
};

} // namespace brindle
