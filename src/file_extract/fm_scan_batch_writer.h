#pragma once
// Writes the batches of a scan into fm_scan.db on a thread of its own, so
// the walk fills the next batch while the last one is committed. At most one
// batch is in flight; the scan hands one over only after collecting the one
// before, and touches the connection again only once the writer is gone.
// Each batch is one transaction; a failed one is rolled back and handed back
// whole. The thread ends when the writer is destroyed, after the batch in
// flight; it does not stop on the exit gate's request on its own, but the
// scan feeding it does, and then ends it.
#include "file_extract/fm_scan_batch.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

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
    // earlier batch. Nothing may be in flight.
    void submit(FmScanBatch& batch);

    // The rows of the batch in flight (0 when none).
    qsizetype in_flight() const { return in_flight_; }

    // Waits for the batch in flight and returns its rows, now committed; 0
    // when none was. A failed write puts that batch's rows in front of
    // `current`'s and throws its error.
    qsizetype collect(FmScanBatch& current);

private:
    enum class State { Idle, Queued, Written, Failed };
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
    State state_ = State::Idle;
    bool quit_ = false;
    bool ended_ = false;
    FmScanBatch pending_;
    std::exception_ptr error_;
    qsizetype in_flight_ = 0;
};

} // namespace brindle
