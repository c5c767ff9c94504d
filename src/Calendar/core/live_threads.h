#pragma once
// Every started thread stays in one process-wide set from its start until its
// finished signal has been delivered or its object is destroyed, whichever
// comes first; at exit the gate asks each one still running to stop and waits
// for it within a per-thread and an overall budget. The set never reaches an
// object being destroyed, also when another thread destroys it.
#include <QThread>

#include <functional>

namespace brindle {

class GuardedThread;

// The registering start: records `t`, connects its release to `finished`
// (both before the thread can run), then starts it.
void start_thread(GuardedThread* t, QThread::Priority priority = QThread::InheritPriority);

// Removes `t` from the set; idempotent.
void _release_live_thread(QThread* t);

// Removes `t` as its object is destroyed, once no wait of the gate on it is
// under way (a thread destroyed has ended, so that wait ends at once).
void _forget_live_thread(QThread* t);

// Whether `t` is in the set (its finished signal not yet delivered).
bool _is_live_thread(const QThread* t);

// Asks every registered thread still running to stop (requestInterruption)
// and returns at once.
void _request_stop_live_threads();

// Asks every registered thread still running to stop, then waits for each:
// each wait is min(per_thread_ms, max(200 ms, total_ms - elapsed)), and
// within a close's budget (exit_budget.h) no more than is left of it.
// Destroyed or finished entries are skipped. Returns the number of threads
// waited for.
int _wait_all_live_threads(int per_thread_ms = 2000, int total_ms = 5000);

// How many registered threads still run.
int _running_live_threads();

// Test seam of the exit gate and of the close's budget (exit_budget.h): the
// monotonic clock their budgets are measured on, the wait for one thread
// (true when it finished in time), and a watch told of every start, on the
// starting thread before the thread runs. Empty members use the real ones.
struct LiveThreadGateHooks {
    std::function<qint64()> elapsed_ms;
    std::function<bool(QThread* thread, int timeout_ms)> wait;
    std::function<void(QThread* thread)> started;
};
void _set_live_thread_gate_hooks(LiveThreadGateHooks hooks);
// The gate's clock in milliseconds and its wait for one thread, through the
// seam when it is set.
qint64 _live_thread_gate_now_ms();
bool _live_thread_gate_wait(QThread* thread, int timeout_ms);

} // namespace brindle
