#include "Calendar/core/live_threads.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/exit_budget.h"
#include "Calendar/core/guarded_thread.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <condition_variable>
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

// Every object in the set is alive: a thread object leaves it before it is
// destroyed (GuardedThread's destructor), and is reached only under the lock,
// so a thread destroyed on another thread is never touched half gone. The
// gate's waits run outside the lock; the thread being waited for is named in
// `waited`, and its destruction holds until that wait has ended.
std::mutex g_live_lock;
std::condition_variable g_wait_ended;

std::vector<QThread*>& live_threads()
{
    static std::vector<QThread*> entries;
    return entries;
}

std::vector<const QThread*>& waited_threads()
{
    static std::vector<const QThread*> waited;
    return waited;
}

bool holds(const std::vector<QThread*>& entries, const QThread* t)
{
    return std::find(entries.begin(), entries.end(), t) != entries.end();
}

void register_live_thread(QThread* t)
{
    std::lock_guard<std::mutex> guard(g_live_lock);
    auto& entries = live_threads();
    if (!holds(entries, t))
        entries.push_back(t);
}

// Under the lock.
void ask_to_stop(const std::vector<QThread*>& entries)
{
    for (QThread* t : entries) {
        if (t->isRunning())
            t->requestInterruption();
    }
}

// The thread at `t` if it is still in the set and runs, named as waited for
// until a ClaimedWait on it ends; else null.
QThread* claim_for_wait(const QThread* t)
{
    std::lock_guard<std::mutex> guard(g_live_lock);
    for (QThread* e : live_threads()) {
        if (e == t && e->isRunning()) {
            waited_threads().push_back(t);
            return e;
        }
    }
    return nullptr;
}

// Ends the claim on every way out of the wait, and wakes a destruction
// held by it.
class ClaimedWait {
public:
    explicit ClaimedWait(const QThread* t) : thread_(t) { }
    ClaimedWait(const ClaimedWait&) = delete;
    ClaimedWait& operator=(const ClaimedWait&) = delete;
    ~ClaimedWait()
    {
        {
            std::lock_guard<std::mutex> guard(g_live_lock);
            auto& waited = waited_threads();
            waited.erase(std::find(waited.begin(), waited.end(), thread_));
        }
        g_wait_ended.notify_all();
    }

private:
    const QThread* thread_;
};

} // namespace

void start_thread(GuardedThread* t, QThread::Priority priority)
{
    if (!t)
        return;
    register_live_thread(t);
    if (const auto& started = gate_hooks().started)
        started(t);
    // Context `t`: delivered in the thread that owns the object, and dropped
    // with it if it is destroyed first. Connected before the start, so the
    // thread cannot finish unobserved.
    QObject::connect(t, &QThread::finished, t, [t] { _release_live_thread(t); });
    t->QThread::start(priority);
}

void _release_live_thread(QThread* t)
{
    std::lock_guard<std::mutex> guard(g_live_lock);
    std::erase(live_threads(), t);
}

void _forget_live_thread(QThread* t)
{
    std::unique_lock<std::mutex> guard(g_live_lock);
    const auto& waited = waited_threads();
    g_wait_ended.wait(guard, [&] { return std::find(waited.begin(), waited.end(), t) == waited.end(); });
    std::erase(live_threads(), t);
}

bool _is_live_thread(const QThread* t)
{
    std::lock_guard<std::mutex> guard(g_live_lock);
    return holds(live_threads(), t);
}

void _request_stop_live_threads()
{
    std::lock_guard<std::mutex> guard(g_live_lock);
    ask_to_stop(live_threads());
}

int _wait_all_live_threads(int per_thread_ms, int total_ms)
{
    std::vector<const QThread*> snapshot;
    {
        std::lock_guard<std::mutex> guard(g_live_lock);
        // All are asked first, so they wind down together rather than one per wait.
        ask_to_stop(live_threads());
        snapshot.assign(live_threads().begin(), live_threads().end());
    }
    if (snapshot.empty())
        return 0;

    const qint64 start_ms = _live_thread_gate_now_ms();
    int waited = 0;
    for (const QThread* address : snapshot) {
        QThread* w = claim_for_wait(address);
        if (!w)
            continue;
        const ClaimedWait claim(address);
        try {
            const qint64 remain_ms = std::max<qint64>(200, total_ms - (_live_thread_gate_now_ms() - start_ms));
            // Inside the close the floor never reaches past the close's budget.
            const int timeout_ms =
                _exit_capped_ms(int(std::max<qint64>(0, std::min<qint64>(per_thread_ms, remain_ms))));
            _live_thread_gate_wait(w, timeout_ms);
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
    return int(std::count_if(entries.begin(), entries.end(), [](const QThread* t) { return t->isRunning(); }));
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
