#include "Calendar/core/guarded_thread.h"

#include "Calendar/core/exception_hooks.h"
#include "platform/native_crash_handler.h"

#include <cxxabi.h>

namespace brindle {

GuardedThread::GuardedThread(QObject* parent) : QThread(parent) { }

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
