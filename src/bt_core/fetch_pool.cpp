#include "bt_core/fetch_pool.h"

#include <algorithm>

namespace brindle::bt {

namespace {
thread_local const FetchPool* t_own_pool = nullptr;
} // namespace

FetchPool::FetchPool(std::size_t threads)
{
    for (std::size_t i = 0; i < std::max<std::size_t>(1, threads); ++i)
        threads_.emplace_back([this] {
            t_own_pool = this;
            work();
        });
}

FetchPool::~FetchPool()
{
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

FetchPool& FetchPool::shared()
{
    // Never destroyed: a thread may still be between tasks when the
    // process ends, and nothing is left to hand back then.
    static FetchPool* pool = new FetchPool(kFetchThreads);
    return *pool;
}

bool FetchPool::on_own_thread() const
{
    return t_own_pool == this;
}

void FetchPool::push(Job job, bool ahead)
{
    (ahead ? ahead_ : others_).push_back(std::move(job));
    changed_.notify_all();
}

std::size_t FetchPool::drop(const FetchGroupState* group)
{
    std::size_t dropped = 0;
    for (std::deque<Job>* queue : {&ahead_, &others_}) {
        const auto kept =
            std::remove_if(queue->begin(), queue->end(), [group](const Job& job) { return job.group == group; });
        dropped += static_cast<std::size_t>(queue->end() - kept);
        queue->erase(kept, queue->end());
    }
    return dropped;
}

void FetchPool::run_locked(Job job, std::unique_lock<std::mutex>& lock)
{
    ++job.group->running_;
    lock.unlock();
    job.run();
    job.run = nullptr; // the task's captures go before the lock is taken again
    lock.lock();
}

bool FetchPool::run_one_ahead(std::unique_lock<std::mutex>& lock)
{
    if (ahead_.empty())
        return false;
    Job job = std::move(ahead_.front());
    ahead_.pop_front();
    run_locked(std::move(job), lock);
    return true;
}

void FetchPool::work()
{
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return closing_ || !ahead_.empty() || !others_.empty(); });
        if (run_one_ahead(lock))
            continue;
        if (others_.empty())
            return; // closing
        Job job = std::move(others_.front());
        others_.pop_front();
        run_locked(std::move(job), lock);
    }
}

} // namespace brindle::bt
