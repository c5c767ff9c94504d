#pragma once
// Calls that come in bursts from another thread (a worker's batches of
// rows), run on this thread a few milliseconds' worth at a time: a burst
// that outruns its budget waits in order for the next turn of the event
// loop, so a timer or a repaint gets its turn between. Calls that fit run
// at once, as a direct slot would.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>

namespace brindle {

class PacedCalls : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PacedCalls)

public:
    explicit PacedCalls(int budget_ms, QObject* parent = nullptr);

    // Runs the call now, or after the ones still waiting. The call must not
    // throw: give it a guarded slot.
    void run(std::function<void()> call);
    bool waiting() const { return !waiting_.empty(); }

private:
    void _run_one(const std::function<void()>& call);
    void _next_turn();

    const qint64 budget_ns_;
    qint64 spent_ns_ = 0; // this turn's, reset when the event loop comes round
    std::deque<std::function<void()>> waiting_;
    QTimer turn_;
};

} // namespace brindle
