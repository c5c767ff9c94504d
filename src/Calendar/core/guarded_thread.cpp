#include "Calendar/core/guarded_thread.h"

#include "Calendar/core/exception_hooks.h"
#include "Calendar/core/live_threads.h"
#include "platform/native_crash_handler.h"
#include "platform/thread_cpu_share.h"

#include <algorithm>
#include <cxxabi.h>

namespace brindle {

namespace {

constexpr int kLowPriorityNice = 10;
constexpr int kLowestPriorityNice = 15;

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
    // Linux's normal policy gives Qt's priorities no meaning: below normal
    // becomes a nice value, so the work leaves the GUI thread its turns.
    // Never above the share it was started with.
    if (priority() == QThread::LowPriority)
        set_current_thread_nice(std::max(current_thread_nice(), kLowPriorityNice));
    else if (priority() == QThread::LowestPriority)
        set_current_thread_nice(std::max(current_thread_nice(), kLowestPriorityNice));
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
