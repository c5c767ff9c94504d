#pragma once
// Writes the batches of a scan into fm_scan.db on a thread of its own, so
// the walk fills the next batch while earlier ones are committed. Up to two
// handed-over batches wait or are being written, so the thread has the next
// batch at hand when it finishes one; batches are committed in the order
// they were handed over. The scan touches the connection again only once
// the writer is gone. Each batch is one transaction; a failed one is rolled
// back, the writer stops there, and that batch comes back whole with the
// ones behind it. The thread ends when the writer is destroyed, after the
// batches handed over; it does not stop on the exit gate's request on its
// own, but the scan feeding it does, and then ends it.
#include "file_extract/fm_scan_batch.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace brindle {

class FmScanBatchWriter {
public:
    // Prepares the insert statements on `db` (throws SqliteError) and starts
    // the thread.
    explicit FmScanBatchWriter(sqlite3* db);
    ~FmScanBatchWriter();
    FmScanBatchWriter(const FmScanBatchWriter&) = delete;
    FmScanBatchWriter& operator=(const FmScanBatchWriter&) = delete;

    // Hands `batch` over; `batch` comes back empty with the buffers of an
    // earlier batch. Call only when there is room (collect with Wait::Room).
    void submit(FmScanBatch& batch);

    // The rows handed over and not yet committed.
    qsizetype in_flight() const { return in_flight_; }

    enum class Wait { Room, Idle };

    // Reports each batch committed since the last call to `on_written`
    // with its rows, in order, after waiting until another batch can be
    // handed over (Room) or until every batch is committed (Idle). After a
    // failed write the batches not committed, the failed one first, are put
    // in front of `current`'s rows and its error is thrown.
    void collect(Wait until, FmScanBatch& current, const std::function<void(qsizetype)>& on_written);

private:
    static constexpr std::size_t kQueued = 2;

    struct StatementFinalizer {
        void operator()(sqlite3_stmt* s) const;
    };

    void run();
    void write(const FmScanBatch& batch);
    void release_texts();
    [[noreturn]] void fail() const;

    sqlite3* db_;
    std::unique_ptr<sqlite3_stmt, StatementFinalizer> insert_;
    std::unique_ptr<sqlite3_stmt, StatementFinalizer> insert_many_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<FmScanBatch> queued_; // the front one is being written
    std::vector<qsizetype> written_; // rows of each batch committed, not yet collected
    std::vector<FmScanBatch> spare_; // emptied batches kept for their buffers
    std::exception_ptr error_;       // the failed write of queued_.front()
    bool quit_ = false;
    bool ended_ = false;
    qsizetype in_flight_ = 0; // the walk's own count
};

} // namespace brindle
