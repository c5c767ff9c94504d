#include "search/index_edit_writer.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/live_threads.h"

namespace brindle {

namespace index_edit_writer_detail {

// How often a wait for edits to end looks whether it is to stop.
constexpr int kStopLookMs = 100;

} // namespace index_edit_writer_detail

using namespace index_edit_writer_detail;

IndexEditWriter::~IndexEditWriter()
{
    stop();
    if (thread_) {
        thread_->wait();
        delete thread_;
    }
}

bool IndexEditWriter::post(Edit edit)
{
    GuardedThread* fresh = nullptr;
    GuardedThread* ended = nullptr;
    {
        std::lock_guard guard(mutex_);
        if (stopped_)
            return false;
        queue_.push_back(std::move(edit));
        ++posted_;
        if (!serving_) {
            serving_ = true;
            ended = thread_;
            fresh = GuardedThread::create([this] { serve(); });
            thread_ = fresh;
        }
    }
    changed_.notify_all();
    if (fresh) {
        // The thread of the last run of edits has left its loop: it is at
        // its end, if not past it.
        if (ended) {
            ended->wait();
            delete ended;
        }
        fresh->setObjectName(QStringLiteral("fs_index_edits"));
        start_thread(fresh, QThread::LowPriority);
    }
    return true;
}

void IndexEditWriter::serve()
{
    std::unique_lock lock(mutex_);
    while (true) {
        // The end of the program asks every thread to stop: this one too.
        if (QThread::currentThread()->isInterruptionRequested()) {
            stopped_ = true;
            interrupted_.store(true);
        }
        if (stopped_ || queue_.empty())
            break;
        Edit edit = std::move(queue_.front());
        queue_.pop_front();
        running_ = true;
        cut_ = false;
        lock.unlock();
        try {
            edit();
        } catch (...) {
            // Each edit tells its own failures; one escaping is a fault.
            _log_exc(QStringLiteral("IndexEditWriter.edit"));
        }
        lock.lock();
        ++ended_;
        running_ = false;
        changed_.notify_all();
    }
    // Once nothing waits the thread ends: an idle writer neither holds a
    // thread nor wakes.
    ended_ += queue_.size();
    queue_.clear();
    serving_ = false;
    changed_.notify_all();
}

bool IndexEditWriter::wait_idle(const QDeadlineTimer& deadline)
{
    std::unique_lock lock(mutex_);
    const auto done = [this] { return ended_ == posted_ || (stopped_ && !running_); };
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        const qint64 left = deadline.isForever() ? 50 : std::min<qint64>(50, deadline.remainingTime());
        changed_.wait_for(lock, std::chrono::milliseconds(std::max<qint64>(1, left)));
    }
    return true;
}

bool IndexEditWriter::idle() const
{
    std::lock_guard guard(mutex_);
    return ended_ == posted_;
}

quint64 IndexEditWriter::drop_pending()
{
    std::lock_guard guard(mutex_);
    ended_ += queue_.size();
    queue_.clear();
    cut_ = running_;
    return posted_;
}

bool IndexEditWriter::ended_through(quint64 posted) const
{
    std::lock_guard guard(mutex_);
    return ended_ >= posted;
}

quint64 IndexEditWriter::posted() const
{
    std::lock_guard guard(mutex_);
    return posted_;
}

void IndexEditWriter::wait_through(quint64 posted, const std::function<bool()>& stop)
{
    std::unique_lock lock(mutex_);
    while (ended_ < posted && !stopped_ && !(stop && stop()))
        changed_.wait_for(lock, std::chrono::milliseconds(kStopLookMs));
}

bool IndexEditWriter::on_writer_thread() const
{
    std::lock_guard guard(mutex_);
    return thread_ && QThread::currentThread() == thread_;
}

void IndexEditWriter::stop()
{
    {
        std::lock_guard guard(mutex_);
        stopped_ = true;
        ended_ += queue_.size();
        queue_.clear();
        cut_ = running_;
    }
    changed_.notify_all();
}

bool IndexEditWriter::stopping() const
{
    // Asked on the writer's thread, by its edit's connection.
    if (interrupted_.load() || QThread::currentThread()->isInterruptionRequested())
        return true;
    std::lock_guard guard(mutex_);
    return stopped_ || cut_;
}

} // namespace brindle
