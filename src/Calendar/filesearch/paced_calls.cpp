#include "Calendar/filesearch/paced_calls.h"

#include <utility>

namespace brindle {

PacedCalls::PacedCalls(int budget_ms, QObject* parent) : QObject(parent), budget_ns_(qint64(budget_ms) * 1000000)
{
    // A zero timer fires only once the event loop has come round: what was
    // spent before it counts against one turn.
    turn_.setSingleShot(true);
    turn_.setInterval(0);
    connect(&turn_, &QTimer::timeout, this, &PacedCalls::_next_turn);
}

void PacedCalls::run(std::function<void()> call)
{
    if (!waiting_.empty() || spent_ns_ >= budget_ns_) {
        waiting_.push_back(std::move(call));
        turn_.start();
        return;
    }
    _run_one(call);
}

void PacedCalls::_run_one(const std::function<void()>& call)
{
    QElapsedTimer clock;
    clock.start();
    call();
    spent_ns_ += clock.nsecsElapsed();
    turn_.start();
}

void PacedCalls::_next_turn()
{
    spent_ns_ = 0;
    while (!waiting_.empty() && spent_ns_ < budget_ns_) {
        std::function<void()> call = std::move(waiting_.front());
        waiting_.pop_front();
        _run_one(call);
    }
}

} // namespace brindle
