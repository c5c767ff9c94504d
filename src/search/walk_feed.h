#pragma once
// A directory walk run ahead on a thread of its own, so that listing and
// reading metadata overlap the database writes of the build. Entries come
// in the walk's order, in chunks; at most a few chunks wait at a time, so
// memory stays bounded whatever the tree. Dropping the feed stops the walk
// and waits for its thread. Used by one consumer thread.
#include "search/dir_walker.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace brindle {

class GuardedThread;

class WalkFeed {
public:
    static constexpr std::size_t CHUNK = 2048;
    static constexpr std::size_t MAX_WAITING = 8;

    WalkFeed(const QString& root, const PathFilter& filter, const std::atomic<bool>* cancelled);
    ~WalkFeed();
    WalkFeed(const WalkFeed&) = delete;
    WalkFeed& operator=(const WalkFeed&) = delete;

    // The next chunk (never empty), or false at the walk's end.
    bool next_chunk(std::vector<WalkEntry>& out);

private:
    void produce();

    DirWalker walk_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<WalkEntry>> waiting_;
    bool ended_ = false;
    bool stop_ = false;
    GuardedThread* thread_ = nullptr;
};

} // namespace brindle
