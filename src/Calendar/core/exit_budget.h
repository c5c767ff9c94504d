#pragma once
// The one budget every wait of the program's close shares. While an
// ExitBudget lives, each wait on the thread that made it takes its own
// bound or what is left of the budget, whichever is less, so the close ends
// within the budget whatever its workers wait for; a worker still running
// then is left to the exit gate and the process end. Waits that run deep
// inside a feature ask _exit_capped_ms for their bound, so the budget need
// not be handed down through every layer. Time is read on the exit gate's
// clock (live_threads.h), which tests set by hand.
#include <QtGlobal>

class QThread;

namespace brindle {

class ExitBudget {
public:
    // Opens the budget on the calling thread until destroyed; budgets do not
    // nest (an inner one is ignored by _exit_capped_ms).
    explicit ExitBudget(int budget_ms);
    ~ExitBudget();
    ExitBudget(const ExitBudget&) = delete;
    ExitBudget& operator=(const ExitBudget&) = delete;

    // What is left, never below 0.
    int remaining_ms() const;
    // `bound_ms` cut to what is left.
    int cap(int bound_ms) const;
    double cap_seconds(double bound_s) const;
    // Waits for `thread` at most cap(bound_ms); true when it no longer runs.
    bool wait(QThread* thread, int bound_ms) const;

private:
    qint64 deadline_ms_;
    bool installed_ = false;
};

// `bound_ms` cut to what is left of the budget open on this thread; the
// bound itself when none is open.
int _exit_capped_ms(int bound_ms);

} // namespace brindle
