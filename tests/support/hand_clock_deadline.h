#pragma once
// The close's deadline on the exit gate's hand-set clock, ending the process
// through a hook that records each end (its code) instead.
#include "Calendar/core/exit_deadline.h"
#include "Calendar/core/live_threads.h"

#include <vector>

namespace brindle::test {

struct HandClockDeadline {
    qint64 now_ms_ = 10'000;
    std::vector<int> ends_;

    HandClockDeadline()
    {
        _set_live_thread_gate_hooks({[this] { return now_ms_; }, {}});
        _set_exit_deadline_end_hook([this](int code) { ends_.push_back(code); });
    }
    ~HandClockDeadline()
    {
        _disarm_exit_deadline();
        _set_exit_deadline_end_hook({});
        _set_live_thread_gate_hooks({});
    }
    HandClockDeadline(const HandClockDeadline&) = delete;
    HandClockDeadline& operator=(const HandClockDeadline&) = delete;
};

} // namespace brindle::test
