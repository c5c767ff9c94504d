#pragma once
// The walk's entries made into the writer's rows on a thread of their own:
// the entries the build accepts, in the walk's order, in batches of a set
// size (the last one shorter), each prepared for the files table here too,
// so the writer only resolves folder ids and inserts. The writer hands each
// batch back on its next call, so its rows are freed and its room reused
// here, not on the writer's thread. At most two batches wait. A failure of the walk comes out of
// next(); dropping this stops the walk and waits for its threads.
#include "search/file_index_types.h"
#include "search/prepared_file_batch.h"
#include "search/walk_feed.h"

#include <functional>

namespace brindle {

class WalkRowBatches {
public:
    static constexpr std::size_t MAX_READY = 2;
    // Called on the batching thread, once per entry, in the walk's order.
    using Accept = std::function<bool(const WalkEntry&)>;
    // `prepared` is made from `rows` and points into them.
    struct Batch {
        std::vector<FileResultRow> rows;
        PreparedFileBatch prepared;
    };

    // `probe` runs on a walk worker before it lists each folder.
    WalkRowBatches(const QString& root, const PathFilter& filter, const std::atomic<bool>* cancelled,
                   std::size_t batch_rows, Accept accept, WalkFeed::FolderProbe probe = {});
    ~WalkRowBatches();
    WalkRowBatches(const WalkRowBatches&) = delete;
    WalkRowBatches& operator=(const WalkRowBatches&) = delete;

    // Takes back what `batch` holds and puts the next batch (never empty) in
    // its place; false at the walk's end.
    bool next(Batch& batch);

private:
    void form();
    bool hand_over(Batch& batch);
    Batch fresh_batch();

    WalkFeed feed_;
    const std::atomic<bool>* cancelled_;
    std::size_t batch_rows_;
    Accept accept_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch> ready_;
    std::vector<Batch> spent_; // given back, to clear and reuse
    bool ended_ = false;
    std::atomic<bool> stop_{false};
    std::exception_ptr failure_;
    GuardedThread* thread_ = nullptr;
};

} // namespace brindle
