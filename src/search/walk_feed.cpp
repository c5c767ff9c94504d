#include "search/walk_feed.h"

#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/live_threads.h"

namespace brindle {

WalkFeed::WalkFeed(const QString& root, const PathFilter& filter, const std::atomic<bool>* cancelled)
    : walk_(root, filter, cancelled)
{
    thread_ = GuardedThread::create([this] { produce(); });
    thread_->setObjectName(QStringLiteral("fs_walk"));
    start_thread(thread_);
}

WalkFeed::~WalkFeed()
{
    {
        std::lock_guard guard(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_->wait();
    delete thread_;
}

void WalkFeed::produce()
{
    // The walk ends for the consumer also when this thread fails.
    struct EndMark {
        WalkFeed* feed;
        ~EndMark()
        {
            {
                std::lock_guard guard(feed->mutex_);
                feed->ended_ = true;
            }
            feed->changed_.notify_all();
        }
    } end_mark{this};
    std::vector<WalkEntry> chunk;
    chunk.reserve(CHUNK);
    bool more = true;
    while (more) {
        std::optional<WalkEntry> e = walk_.next();
        more = e.has_value();
        if (more)
            chunk.push_back(std::move(*e));
        if (chunk.size() < CHUNK && more)
            continue;
        if (chunk.empty())
            break;
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return stop_ || waiting_.size() < MAX_WAITING; });
        if (stop_)
            return;
        waiting_.push_back(std::move(chunk));
        lock.unlock();
        changed_.notify_all();
        chunk = {};
        chunk.reserve(CHUNK);
    }
}

bool WalkFeed::next_chunk(std::vector<WalkEntry>& out)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !waiting_.empty() || ended_; });
    if (waiting_.empty())
        return false;
    out = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    changed_.notify_all();
    return true;
}

} // namespace brindle
