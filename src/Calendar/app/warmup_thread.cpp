#include "Calendar/app/warmup_thread.h"

#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/live_threads.h"

namespace brindle {

WarmupThread::WarmupThread(std::function<void()> work) : thread_(GuardedThread::create(std::move(work)))
{
    start_thread(thread_);
}

WarmupThread::~WarmupThread()
{
    thread_->wait();
    delete thread_;
}

} // namespace brindle
