#pragma once
// A directory walk run ahead on threads of its own, so that listing and
// reading metadata overlap the database writes of the build and each other.
// Workers take folders from a shared stack (depth first) and read each with
// a WalkFolderReader; the consumer gets every folder's entries together and
// in byte order, folders one after another in no set order. At most a few
// chunks wait at a time, so memory stays bounded whatever the tree. A
// failing worker stops the walk and next_chunk rethrows its error. Dropping
// the feed stops the walk and waits for its threads. Used by one consumer
// thread.
#include "search/walk_folder_reader.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>

namespace brindle {

class GuardedThread;

class WalkFeed {
public:
    static constexpr std::size_t CHUNK = 2048;
    static constexpr std::size_t MAX_WAITING = 8;

    // Called by a worker before it lists a folder (tests: fail, slow or
    // remove a folder mid-walk).
    using FolderProbe = std::function<void(const QString& folder)>;

    WalkFeed(const QString& root, const PathFilter& filter, const std::atomic<bool>* cancelled,
             int workers = default_workers(), FolderProbe probe = {});
    ~WalkFeed();
    WalkFeed(const WalkFeed&) = delete;
    WalkFeed& operator=(const WalkFeed&) = delete;

    // The next entries (never empty): whole runs of folders' entries, a
    // large folder's spread over several calls in a row. False at the
    // walk's end; throws what a worker threw.
    bool next_chunk(std::vector<WalkEntry>& out);

    // Workers waiting for the consumer to take a chunk before they go on.
    int workers_held() const;

    // Stat-bound threads beside the writer and the rows thread: up to 4,
    // one core left over for the window.
    static int default_workers();

private:
    // One folder's entries on their way to the consumer.
    struct Stream {
        std::deque<std::vector<WalkEntry>> chunks;
        bool done = false;
    };
    void work();
    void walk_folders();
    bool take_folder(WalkFolder& folder, std::shared_ptr<Stream>& stream);
    bool publish(const std::shared_ptr<Stream>& stream, std::vector<WalkEntry>& chunk, bool last);
    void add_folder(WalkFolder folder);
    bool pick_stream();
    bool ended() const;

    WalkRules rules_;
    FolderProbe probe_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<WalkFolder> pending_;             // folders to list, the last first
    std::deque<std::shared_ptr<Stream>> streams_; // folders being listed or not yet fully taken
    std::shared_ptr<Stream> reading_;             // the folder the consumer is in the middle of
    std::size_t waiting_ = 0;                     // chunks in streams_
    int busy_ = 0;                                // workers listing a folder
    int held_ = 0;                                // workers waiting for room for a chunk
    int live_ = 0;                                // workers not yet ended
    bool stop_ = false;
    std::exception_ptr failure_;
    std::vector<GuardedThread*> threads_;
};

} // namespace brindle
