#include "Calendar/core/live_threads.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/exit_budget.h"
#include "Calendar/core/guarded_thread.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <algorithm>
#include <cxxabi.h>
#include <mutex>
#include <vector>

namespace brindle {
namespace {

// Set by tests only, before the gate runs, on the thread that runs it.
LiveThreadGateHooks& gate_hooks()
{
    static LiveThreadGateHooks hooks;
    return hooks;
}

// The raw address identifies an entry even after the object is gone; the
// QPointer tells whether it still exists.
struct LiveEntry {
    const QThread* address;
    QPointer<QThread> thread;
};

std::mutex g_live_lock;

std::vector<LiveEntry>& live_threads()
{
    static std::vector<LiveEntry> entries;
    return entries;
}

void register_live_thread(QThread* t)
{
    QPointer<QThread> handle(t);
    std::lock_guard<std::mutex> guard(g_live_lock);
    auto& entries = live_threads();
    // Entries destroyed before their release ran would otherwise pile up, and
    // a new thread may reuse such an entry's address.
    std::erase_if(entries, [t](const LiveEntry& e) { return e.thread.isNull() || e.address == t; });
    entries.push_back({t, handle});
}

} // namespace

void start_thread(GuardedThread* t, QThread::Priority priority)
{
    if (!t)
        return;
    register_live_thread(t);
    // Context `t`: delivered in the thread that owns the object, and dropped
    // with it if it is destroyed first. Connected before the start, so the
    // thread cannot finish unobserved.
    QObject::connect(t, &QThread::finished, t, [t] { _release_live_thread(t); });
    t->QThread::start(priority);
}

void _release_live_thread(QThread* t)
{
    std::lock_guard<std::mutex> guard(g_live_lock);
    std::erase_if(live_threads(), [t](const LiveEntry& e) { return e.address == t; });
}

bool _is_live_thread(const QThread* t)
{
    std::lock_guard<std::mutex> guard(g_live_lock);
    const auto& entries = live_threads();
    return std::any_of(entries.begin(), entries.end(),
                       [t](const LiveEntry& e) { return e.address == t && !e.thread.isNull(); });
}

namespace {

std::vector<QPointer<QThread>> live_snapshot()
{
    std::vector<QPointer<QThread>> snapshot;
    std::lock_guard<std::mutex> guard(g_live_lock);
    for (const LiveEntry& e : live_threads())
        snapshot.push_back(e.thread);
    return snapshot;
}

void ask_to_stop(const std::vector<QPointer<QThread>>& snapshot)
{
    for (const QPointer<QThread>& w : snapshot) {
        if (!w.isNull() && w->isRunning())
            w->requestInterruption();
    }
}

} // namespace

void _request_stop_live_threads()
{
    ask_to_stop(live_snapshot());
}

int _wait_all_live_threads(int per_thread_ms, int total_ms)
{
    const std::vector<QPointer<QThread>> snapshot = live_snapshot();
    if (snapshot.empty())
        return 0;

    const qint64 start_ms = _live_thread_gate_now_ms();
    // All are asked first, so they wind down together rather than one per wait.
    ask_to_stop(snapshot);
    int waited = 0;
    for (const QPointer<QThread>& w : snapshot) {
        try {
            if (w.isNull() || !w->isRunning())
                continue;
            const qint64 remain_ms = std::max<qint64>(200, total_ms - (_live_thread_gate_now_ms() - start_ms));
            // Inside the close the floor never reaches past the close's budget.
            const int timeout_ms =
                _exit_capped_ms(int(std::max<qint64>(0, std::min<qint64>(per_thread_ms, remain_ms))));
            _live_thread_gate_wait(w.data(), timeout_ms);
            ++waited;
        } catch (abi::__forced_unwind&) {
            throw;
        } catch (...) {
            _log_exc(QStringLiteral("_wait_all_live_threads"));
        }
    }
    return waited;
}

int _running_live_threads()
{
    std::lock_guard<std::mutex> guard(g_live_lock);
    const auto& entries = live_threads();
    return int(std::count_if(entries.begin(), entries.end(),
                             [](const LiveEntry& e) { return !e.thread.isNull() && e.thread->isRunning(); }));
}

qint64 _live_thread_gate_now_ms()
{
    const LiveThreadGateHooks& hooks = gate_hooks();
    // Monotonic, so a clock change during shutdown cannot stretch a budget.
    return hooks.elapsed_ms ? hooks.elapsed_ms() : QDeadlineTimer::current().deadline();
}

bool _live_thread_gate_wait(QThread* thread, int timeout_ms)
{
    if (!thread)
        return true;
    const LiveThreadGateHooks& hooks = gate_hooks();
    if (hooks.wait)
        return hooks.wait(thread, std::max(0, timeout_ms));
    return thread->wait(QDeadlineTimer(std::max(0, timeout_ms)));
}

void _set_live_thread_gate_hooks(LiveThreadGateHooks hooks)
{
    gate_hooks() = std::move(hooks);
}

} // namespace brindle
