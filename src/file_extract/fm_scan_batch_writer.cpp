#include "file_extract/fm_scan_batch_writer.h"

#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/core/sqlite_connection.h"

#include <QByteArray>
#include <QCoreApplication>

#include <sqlite3.h>

namespace brindle {

namespace fm_scan_batch_writer_detail {

const char* const kInsertOne = "INSERT INTO entries(path,name,folder,is_file) VALUES(?,?,?,?)";
// Rows per statement: one statement step per 100 rows costs far less than
// one per row, and gives the same rows and ids.
constexpr int kRowsPerInsert = 100;

QByteArray multi_row_insert()
{
    QByteArray sql = kInsertOne;
    for (int i = 1; i < kRowsPerInsert; ++i)
        sql += ",(?,?,?,?)";
    return sql;
}

} // namespace fm_scan_batch_writer_detail

void FmScanBatchWriter::StatementFinalizer::operator()(sqlite3_stmt* s) const
{
    sqlite3_finalize(s);
}

FmScanBatchWriter::FmScanBatchWriter(sqlite3* db)
    : db_(db)
{
    using namespace fm_scan_batch_writer_detail;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, kInsertOne, -1, &stmt, nullptr) != SQLITE_OK)
        fail();
    insert_.reset(stmt);
    const QByteArray many = multi_row_insert();
    stmt = nullptr;
    if (sqlite3_prepare_v2(db_, many.constData(), int(many.size()), &stmt, nullptr) != SQLITE_OK)
        fail();
    insert_many_.reset(stmt);
    auto* thread = GuardedThread::create([this] { run(); });
    // Deleted on the application's thread, where the exit gate looks at the
    // live threads, and never touched here once started: the end of run()
    // is what the destructor waits for.
    if (QCoreApplication* app = QCoreApplication::instance())
        thread->moveToThread(app->thread());
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    start_thread(thread);
}

FmScanBatchWriter::~FmScanBatchWriter()
{
    std::unique_lock<std::mutex> held(lock_);
    quit_ = true;
    changed_.notify_all();
    changed_.wait(held, [this] { return ended_; });
}

void FmScanBatchWriter::submit(FmScanBatch& batch)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        std::swap(pending_, batch);
        state_ = State::Queued;
    }
    in_flight_ = pending_.size();
    changed_.notify_all();
}

qsizetype FmScanBatchWriter::collect(FmScanBatch& current)
{
    std::unique_lock<std::mutex> held(lock_);
    changed_.wait(held, [this] { return state_ != State::Queued; });
    const State state = state_;
    state_ = State::Idle;
    const qsizetype rows = in_flight_;
    in_flight_ = 0;
    if (state != State::Failed)
        return state == State::Written ? rows : 0;
    pending_.append(std::move(current));
    std::swap(pending_, current);
    std::rethrow_exception(std::exchange(error_, nullptr));
}

void FmScanBatchWriter::run()
{

    std::unique_lock<std::mutex> held(lock_);
    for (;;) {
        changed_.wait(held, [this] { return state_ == State::Queued || quit_; });
        if (state_ != State::Queued) {
            ended_ = true;
            changed_.notify_all();
            return;
        }
        // The walk leaves pending_ alone until the state changes.
        held.unlock();
        std::exception_ptr error;
        try {
            write(pending_);
        } catch (...) {
            error = std::current_exception();
            if (!sqlite3_get_autocommit(db_))
                sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        release_texts();
        held.lock();
        if (error) {
            error_ = error;
            state_ = State::Failed;
        } else {
            pending_.clear();
            state_ = State::Written;
        }
        changed_.notify_all();
    }
}

void FmScanBatchWriter::release_texts()
{
    // The bound texts are the batch's; no statement keeps pointing into them.
    for (sqlite3_stmt* stmt : {insert_.get(), insert_many_.get()}) {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
}

void FmScanBatchWriter::fail() const
{
    throw SqliteError(sqlite3_extended_errcode(db_), sqlite3_errmsg(db_));
}

void FmScanBatchWriter::write(const FmScanBatch& batch)
{
    using namespace fm_scan_batch_writer_detail;
    if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        fail();
    const auto bind = [&batch](sqlite3_stmt* stmt, int param, const FmScanBatch::Slice& slice) {
        sqlite3_bind_text(stmt, param, batch.at(slice), int(slice.size), SQLITE_STATIC);
    };
    std::size_t i = 0;
    while (i < batch.rows.size()) {
        const bool many = batch.rows.size() - i >= std::size_t(kRowsPerInsert);
        sqlite3_stmt* stmt = many ? insert_many_.get() : insert_.get();
        const std::size_t rows = many ? std::size_t(kRowsPerInsert) : 1;
        sqlite3_reset(stmt);
        for (std::size_t k = 0; k < rows; ++k) {
            const FmScanBatch::Row& row = batch.rows[i + k];
            const int p = int(k) * 4;
            bind(stmt, p + 1, row.path);
            bind(stmt, p + 2, row.name);
            bind(stmt, p + 3, row.folder);
            sqlite3_bind_int(stmt, p + 4, row.is_file);
        }
        if (sqlite3_step(stmt) != SQLITE_DONE)
            fail();
        i += rows;
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        fail();
}

} // namespace brindle
