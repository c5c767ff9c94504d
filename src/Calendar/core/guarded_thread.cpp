#include "Calendar/core/guarded_thread.h"

#include "Calendar/core/exception_hooks.h"
#include "Calendar/core/live_threads.h"
#include "platform/native_crash_handler.h"
#include "platform/thread_cpu_share.h"

#include <cxxabi.h>

namespace brindle {

namespace {

// Linux's normal policy gives Qt's priorities no meaning: below normal
// becomes a nice value, so the work leaves the GUI thread and the user's
// own query their turns. Normal and above keep the starter's share, which
// an unprivileged thread cannot raise.
int nice_for(QThread::Priority priority)
{
    switch (priority) {
    case QThread::IdlePriority:
        return 19;
    case QThread::LowestPriority:
        return 15;
    case QThread::LowPriority:
        return 10;
    default:
        return 0;
    }
}

} // namespace

GuardedThread::GuardedThread(QObject* parent) : QThread(parent) { }

GuardedThread::~GuardedThread()
{
    _forget_live_thread(this);
}

GuardedThread* GuardedThread::create(std::function<void()> fn, QObject* parent)
{
    auto* thread = new GuardedThread(parent);
    thread->fn_ = std::move(fn);
    return thread;
}

void GuardedThread::work()
{
    if (fn_)
        fn_();
    else
        exec();
}

void GuardedThread::run()
{
    // A stack overflow in this thread must still reach the crash handler.
    ensure_signal_alt_stack();
    // Never above the share it was started with.
    if (const int nice = nice_for(priority()); nice > current_thread_nice())
        set_current_thread_nice(nice);
    try {
        work();
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        _th_hook();
    }
}

} // namespace brindle

#include "moc_guarded_thread.cpp"
