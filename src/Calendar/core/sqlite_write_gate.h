#pragma once
// The program's own turn at writing one SQLite file. SQLite lets one writer
// in at a time and makes the others poll for the lock until their busy wait
// runs out; writers of one process take this gate instead, in the order
// they came, asleep until it is theirs, so they never wait on each other's
// lock and the busy wait only ever meets another process. A thread that
// holds the gate may take it again (through another connection of the same
// file) without waiting for itself.
#include <QString>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace brindle {

class SqliteWriteGate {
public:
    using Clock = std::chrono::steady_clock;
    enum class Taken { yes, timed_out, stopped };
    // How often a waiter asks its `stop` function.
    static constexpr int STOP_CHECK_MS = 50;

    // The one gate of the file at `path` in this process.
    static std::shared_ptr<SqliteWriteGate> for_file(const QString& path);

    SqliteWriteGate() = default;
    SqliteWriteGate(const SqliteWriteGate&) = delete;
    SqliteWriteGate& operator=(const SqliteWriteGate&) = delete;

    // Waits for the gate until `deadline` (none: as long as it takes) or
    // until `stop` says so.
    Taken take(std::optional<Clock::time_point> deadline = std::nullopt, const std::function<bool()>& stop = {});
    // Once per `take` that gave yes, on the thread that took it.
    void release();
    // Another writer waits for the gate now: a long write lets it in.
    bool others_waiting() const;

    // Told on the holder's thread as it lets go of a gate another writer
    // waited for: how long it held the gate since the first of them came.
    // One for the process (a bench's or a test's); empty removes it.
    using WaitedHoldObserver = std::function<void(Clock::duration held_while_waited)>;
    static void set_waited_hold_observer(WaitedHoldObserver observer);

    // Holds the gate for a scope (a write made without a connection of
    // ours), when it was taken by `deadline`.
    class Hold {
    public:
        Hold(std::shared_ptr<SqliteWriteGate> gate, Clock::time_point deadline)
            : gate_(std::move(gate)), held_(gate_->take(deadline) == Taken::yes)
        {
        }
        ~Hold()
        {
            if (held_)
                gate_->release();
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        bool held() const { return held_; }

    private:
        std::shared_ptr<SqliteWriteGate> gate_;
        bool held_;
    };

private:
    mutable std::mutex mutex_;
    std::condition_variable turn_;
    std::thread::id owner_;
    int depth_ = 0;
    std::deque<quint64> waiting_;
    quint64 next_ticket_ = 0;
    // When the first writer still waiting came during the present hold.
    std::optional<Clock::time_point> waited_since_;
};

} // namespace brindle
