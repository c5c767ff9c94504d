#include "search/walk_feed.h"

#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/live_threads.h"

#include <QThread>
#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace brindle {

WalkFeed::WalkFeed(const QString& root, const PathFilter& filter, const std::atomic<bool>* cancelled, int workers,
                   FolderProbe probe)
    : probe_(std::move(probe))
{
    rules_.filter = &filter;
    rules_.cancelled = cancelled;
    if (std::optional<WalkFolder> first = rules_.start(root))
        pending_.push_back(std::move(*first));
    live_ = std::max(1, workers);
    for (int i = 0; i < live_; ++i) {
        GuardedThread* t = GuardedThread::create([this] { work(); });
        t->setObjectName(QStringLiteral("fs_walk"));
        threads_.push_back(t);
    }
    for (GuardedThread* t : threads_) {
        start_thread(t, QThread::LowPriority);
        // A thread the system would not create never ends the walk itself;
        // with none at all the walk fails rather than look empty.
        if (!t->isRunning() && !t->isFinished()) {
            std::lock_guard guard(mutex_);
            if (--live_ == 0)
                failure_ = std::make_exception_ptr(std::runtime_error("no walk thread could start"));
        }
    }
}

WalkFeed::~WalkFeed()
{
    {
        std::lock_guard guard(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    for (GuardedThread* t : threads_) {
        t->wait();
        delete t;
    }
}

int WalkFeed::default_workers()
{
    // The build's writer and its rows thread keep a core busy each while the
    // walk runs; one more is left to the window, which would otherwise share
    // a core with the build through every turn.
    return std::clamp(QThread::idealThreadCount() - 3, 1, 4);
}

void WalkFeed::work()
{
    try {
        walk_folders();
    } catch (...) {
        std::lock_guard guard(mutex_);
        if (!failure_)
            failure_ = std::current_exception();
        stop_ = true;
    }
    {
        std::lock_guard guard(mutex_);
        --live_;
    }
    changed_.notify_all();
}

void WalkFeed::walk_folders()
{
    WalkFolder folder;
    std::shared_ptr<Stream> stream;
    while (take_folder(folder, stream)) {
        if (probe_)
            probe_(folder.path);
        std::vector<WalkEntry> chunk;
        WalkFolderReader reader(std::move(folder), rules_);
        if (reader.open()) {
            WalkEntry e;
            std::optional<WalkFolder> enter;
            while (reader.next(e, enter)) {
                if (enter)
                    add_folder(std::move(*enter));
                chunk.push_back(std::move(e));
                if (chunk.size() == CHUNK && !publish(stream, chunk, false))
                    return;
            }
        }
        if (!publish(stream, chunk, true))
            return;
    }
}

int WalkFeed::workers_held() const
{
    std::lock_guard guard(mutex_);
    return held_;
}

bool WalkFeed::take_folder(WalkFolder& folder, std::shared_ptr<Stream>& stream)
{
    std::unique_lock lock(mutex_);
    // Idle workers wait while others may still find subfolders.
    changed_.wait(lock, [this] { return stop_ || rules_.is_cancelled() || !pending_.empty() || busy_ == 0; });
    if (stop_ || rules_.is_cancelled() || pending_.empty())
        return false;
    folder = std::move(pending_.back());
    pending_.pop_back();
    stream = std::make_shared<Stream>();
    streams_.push_back(stream);
    ++busy_;
    return true;
}

void WalkFeed::add_folder(WalkFolder folder)
{
    {
        std::lock_guard guard(mutex_);
        pending_.push_back(std::move(folder));
    }
    changed_.notify_all();
}

bool WalkFeed::publish(const std::shared_ptr<Stream>& stream, std::vector<WalkEntry>& chunk, bool last)
{
    std::unique_lock lock(mutex_);
    if (!chunk.empty()) {
        // The folder the consumer is reading always gets room, so it never
        // waits on folders queued behind it.
        ++held_;
        changed_.wait(lock, [&] {
            return stop_ || (stream->chunks.size() < MAX_WAITING && (waiting_ < MAX_WAITING || stream == reading_));
        });
        --held_;
        if (stop_)
            return false;
        stream->chunks.push_back(std::move(chunk));
        ++waiting_;
    }
    if (last) {
        stream->done = true;
        --busy_;
    }
    lock.unlock();
    changed_.notify_all();
    chunk = {};
    chunk.reserve(CHUNK);
    return true;
}

bool WalkFeed::pick_stream()
{
    // Folders with nothing left to give go; a fully listed folder is taken
    // first, as it never makes the consumer wait.
    streams_.erase(std::remove_if(streams_.begin(), streams_.end(),
                                  [](const std::shared_ptr<Stream>& s) { return s->done && s->chunks.empty(); }),
                   streams_.end());
    std::shared_ptr<Stream> started;
    for (const std::shared_ptr<Stream>& s : streams_) {
        if (s->chunks.empty())
            continue;
        if (s->done) {
            reading_ = s;
            return true;
        }
        if (!started)
            started = s;
    }
    reading_ = std::move(started);
    return reading_ != nullptr;
}

bool WalkFeed::next_chunk(std::vector<WalkEntry>& out)
{
    out.clear();
    std::unique_lock lock(mutex_);
    while (true) {
        if (failure_)
            std::rethrow_exception(failure_);
        if (!reading_ && !pick_stream()) {
            if (!out.empty() || live_ == 0)
                break;
            changed_.wait(lock);
            continue;
        }
        if (reading_->chunks.empty()) {
            // Its worker is still listing it (or has ended with the walk).
            if (!out.empty() || live_ == 0)
                break;
            changed_.wait(lock);
            continue;
        }
        std::vector<WalkEntry>& chunk = reading_->chunks.front();
        if (out.empty())
            out = std::move(chunk);
        else
            std::move(chunk.begin(), chunk.end(), std::back_inserter(out));
        reading_->chunks.pop_front();
        --waiting_;
        if (!reading_->done || !reading_->chunks.empty())
            break;
        // A small folder taken whole: more whole folders may join it.
        reading_.reset();
        if (out.size() >= CHUNK)
            break;
    }
    lock.unlock();
    changed_.notify_all();
    return !out.empty();
}

} // namespace brindle
