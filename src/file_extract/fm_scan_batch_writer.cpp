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

FmScanBatchWriter::FmScanBatchWriter(sqlite3* db) : db_(db)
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
    in_flight_ += batch.size();
    {
        std::lock_guard<std::mutex> guard(lock_);
        queued_.push_back(std::move(batch));
        batch = FmScanBatch();
        if (!spare_.empty()) {
            batch = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    changed_.notify_all();
}

void FmScanBatchWriter::collect(Wait until, FmScanBatch& current, const std::function<void(qsizetype)>& on_written)
{
    std::vector<qsizetype> written;
    std::exception_ptr error;
    {
        std::unique_lock<std::mutex> held(lock_);
        changed_.wait(held, [this, until] { return error_ || queued_.size() < (until == Wait::Room ? kQueued : 1); });
        written.swap(written_);
        if (error_) {
            error = std::exchange(error_, nullptr);
            FmScanBatch unwritten;
            for (FmScanBatch& batch : queued_)
                unwritten.append(std::move(batch));
            queued_.clear();
            unwritten.append(std::move(current));
            current = std::move(unwritten);
        }
    }
    for (const qsizetype rows : written) {
        in_flight_ -= rows;
        on_written(rows);
    }
    if (error) {
        in_flight_ = 0;
        std::rethrow_exception(error);
    }
}

void FmScanBatchWriter::run()
{
    std::unique_lock<std::mutex> held(lock_);
    for (;;) {
        changed_.wait(held, [this] { return quit_ || (!queued_.empty() && !error_); });
        if (queued_.empty() || error_) {
            ended_ = true;
            changed_.notify_all();
            return;
        }
        // The walk only adds behind the front batch, which stays in place.
        const FmScanBatch& batch = queued_.front();
        held.unlock();
        std::exception_ptr error;
        try {
            write(batch);
        } catch (...) {
            error = std::current_exception();
            if (!sqlite3_get_autocommit(db_))
                sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        release_texts();
        held.lock();
        if (error) {
            error_ = error;
        } else {
            written_.push_back(queued_.front().size());
            spare_.push_back(std::move(queued_.front()));
            spare_.back().clear();
            queued_.pop_front();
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
