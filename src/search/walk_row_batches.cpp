#include "search/walk_row_batches.h"

#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/live_threads.h"

#include <stdexcept>

namespace brindle {

WalkRowBatches::WalkRowBatches(const QString& root, const PathFilter& filter, const std::atomic<bool>* cancelled,
                               std::size_t batch_rows, Accept accept, WalkFeed::FolderProbe probe)
    : feed_(root, filter, cancelled, WalkFeed::default_workers(), std::move(probe)), cancelled_(cancelled),
      batch_rows_(std::max<std::size_t>(1, batch_rows)), accept_(std::move(accept))
{
    thread_ = GuardedThread::create([this] { form(); });
    thread_->setObjectName(QStringLiteral("fs_walk_rows"));
    start_thread(thread_, QThread::LowPriority);
    if (!thread_->isRunning() && !thread_->isFinished()) {
        std::lock_guard guard(mutex_);
        failure_ = std::make_exception_ptr(std::runtime_error("the walk's batching thread could not start"));
    }
}

WalkRowBatches::~WalkRowBatches()
{
    stop_ = true;
    {
        std::lock_guard guard(mutex_); // no wait can miss the stop
    }
    changed_.notify_all();
    thread_->wait();
    delete thread_;
}

WalkRowBatches::Batch WalkRowBatches::fresh_batch()
{
    Batch batch;
    {
        std::lock_guard guard(mutex_);
        if (!spent_.empty()) {
            batch = std::move(spent_.back());
            spent_.pop_back();
        }
    }
    batch.rows.clear();
    batch.rows.reserve(batch_rows_);
    return batch;
}

bool WalkRowBatches::hand_over(Batch& batch)
{
    // Off the writer's thread: everything but the folder ids.
    batch.prepared.prepare(batch.rows);
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return stop_.load() || ready_.size() < MAX_READY; });
        if (stop_)
            return false;
        ready_.push_back(std::move(batch));
    }
    changed_.notify_all();
    return true;
}

void WalkRowBatches::form()
{
    try {
        std::vector<WalkEntry> chunk;
        Batch batch = fresh_batch();
        auto stopped = [this] { return stop_.load() || (cancelled_ && cancelled_->load(std::memory_order_relaxed)); };
        bool more = true;
        while (more && !stopped()) {
            more = feed_.next_chunk(chunk);
            for (WalkEntry& e : chunk) {
                if (stopped())
                    break;
                if (!accept_(e))
                    continue;
                // The writer reads no full path: the row leaves it empty.
                batch.rows.push_back({std::move(e.name), std::move(e.dir), e.size, e.mtime, e.is_dir, {}});
                if (batch.rows.size() < batch_rows_)
                    continue;
                if (!hand_over(batch))
                    break; // stopped
                batch = fresh_batch();
            }
        }
        if (!stopped() && !batch.rows.empty())
            hand_over(batch);
    } catch (...) {
        std::lock_guard guard(mutex_);
        failure_ = std::current_exception();
    }
    {
        std::lock_guard guard(mutex_);
        ended_ = true;
    }
    changed_.notify_all();
}

bool WalkRowBatches::next(Batch& batch)
{
    std::unique_lock lock(mutex_);
    if (batch.rows.capacity() > 0 && spent_.size() < MAX_READY + 1)
        spent_.push_back(std::move(batch));
    batch.rows.clear();
    changed_.wait(lock, [this] { return !ready_.empty() || ended_ || failure_; });
    if (failure_)
        std::rethrow_exception(failure_);
    if (ready_.empty())
        return false;
    batch = std::move(ready_.front());
    ready_.pop_front();
    lock.unlock();
    changed_.notify_all();
    return true;
}

} // namespace brindle
