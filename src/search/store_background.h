#pragma once
// What the index store's vacuum and checkpoint threads share with the store.
// They hold this, never the store, so that a thread still running when the
// store's bounded wait at its end runs out touches nothing that is gone.
// Closing stops the connections the threads have entered: a long VACUUM or
// name-index rebuild stops at its next step, and so does every statement
// started after the stop, even one begun between two others. All members
// are safe to call from any thread.
#include <QHash>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

struct sqlite3;

namespace brindle {

// Instructions a stoppable connection runs between two looks at its flag.
inline constexpr int STOP_CHECK_STEPS = 1000;

class StoreBackground {
public:
    // No value while running or never dispatched; true = failed; false = done.
    void set_ckpt_state(const QString& partition, std::optional<bool> failed);
    std::optional<bool> ckpt_state(const QString& partition) const;

    // A thread's connection and its stop flag for the time of its work;
    // false once closing has begun, and the work is not to start.
    bool enter(sqlite3* db, std::atomic<bool>* stop);
    void leave(sqlite3* db);
    // Stops every entered connection; later enters are refused.
    void close();
    // close() was called: the store is ending.
    bool closing() const;
    // Stops every entered connection; later enters are still let in.
    void interrupt_running();

private:
    void stop_running_locked();

    mutable std::mutex mutex_;
    QHash<QString, std::optional<bool>> ckpt_state_;
    QHash<sqlite3*, std::atomic<bool>*> running_;
    bool closing_ = false;
};

// Enters a connection for one scope; entered() false when closing refused it.
// Once stopped, every statement on the connection fails as interrupted.
class StoreBackgroundEntry {
public:
    StoreBackgroundEntry(StoreBackground* background, sqlite3* db);
    ~StoreBackgroundEntry();
    StoreBackgroundEntry(const StoreBackgroundEntry&) = delete;
    StoreBackgroundEntry& operator=(const StoreBackgroundEntry&) = delete;

    bool entered() const { return entered_; }
    bool stopped() const { return stop_.load(); }
    // Lets the statements of one short step run even when stopped: a step
    // that keeps the index truthful after work that already happened.
    void run_past_stop(const std::function<void()>& step);
    // Runs `step` with its statements stopped also once `yield` says so
    // (another writer waiting); they then fail as interrupted.
    void run_yielding(const std::function<bool()>& yield, const std::function<void()>& step);

private:
    void watch_stop(bool on);
    static int stop_or_yield(void* entry);

    StoreBackground* background_;
    sqlite3* db_;
    std::atomic<bool> stop_{false};
    const bool entered_;          // after stop_, whose address entering hands out
    std::function<bool()> yield_; // during run_yielding
};

} // namespace brindle
