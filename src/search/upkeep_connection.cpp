#include "search/upkeep_connection.h"

#include "Calendar/core/crash_log.h"

#include <QFileInfo>
#include <algorithm>
#include <sqlite3.h>

namespace brindle {

namespace upkeep_connection_detail {

constexpr std::size_t kSignatureChunk = 500;

} // namespace upkeep_connection_detail

using namespace upkeep_connection_detail;

SqliteConnection& UpkeepConnection::get(const QString& root, double now)
{
    const QString partition = FileIndexStore::_partition(root);
    const QString db = FileIndexStore::_db_path(partition);
    if (conn_ && db == db_ && FileIndexStore::file_removed(*conn_)) {
        // What it wrote since the file went is lost: the batch fails.
        drop();
        throw SqliteError(SQLITE_CANTOPEN, "the index file was removed while open");
    }
    if (!conn_ || db != db_) {
        drop();
        conn_ = store_->write_conn(root);
        // Changes land all over the file's indexes: a cache as large as the
        // file (within bounds) keeps the pages they meet from one batch to
        // the next instead of reading them back from the disk for each.
        const qint64 file_kib = QFileInfo(db).size() / 1024 + QFileInfo(db + QStringLiteral("-wal")).size() / 1024;
        conn_->execute(
            QStringLiteral("PRAGMA cache_size=-%1").arg(std::clamp<qint64>(file_kib, CACHE_KIB, CACHE_KIB_MOST)));
        // A statement's undo copy of the pages it changes (a page split
        // makes it many) stays in memory instead of spilling to a
        // temporary file written only to be deleted.
        conn_->execute(QStringLiteral("PRAGMA temp_store=MEMORY"));
        // Changes spread over a tree touch pages all over the file's
        // indexes; a log folded back at SQLite's 1,000 pages wrote most of
        // them twice for each batch. A longer log holds many batches of the
        // same pages, each written back once; the store's checkpoints fold
        // it back sooner.
        conn_->set_log_checkpoint_pages(LOG_PAGES);
        gone_.watch(db);
        db_ = db;
        partition_ = partition;
    }
    root_ = root;
    last_use_ = now;
    quiet_done_ = false;
    return *conn_;
}

void UpkeepConnection::clear_signatures(std::optional<double> now)
{
    if (unsigned_.isEmpty() || (now && signed_at_ && *now - *signed_at_ < SIGNATURE_SECONDS))
        return;
    std::vector<qint64> ids(unsigned_.cbegin(), unsigned_.cend());
    for (std::size_t at = 0; at < ids.size(); at += kSignatureChunk) {
        const std::size_t n = std::min(kSignatureChunk, ids.size() - at);
        QStringList marks;
        SqlParams params;
        for (std::size_t i = 0; i < n; ++i) {
            marks.append(QStringLiteral("?"));
            params.push_back(ids[at + i]);
        }
        conn_->execute(
            QStringLiteral("UPDATE dirs SET sig=NULL WHERE id IN (%1) AND sig IS NOT NULL").arg(marks.join(',')),
            params);
    }
    unsigned_.clear();
    if (now)
        signed_at_ = now;
}

void UpkeepConnection::write_signatures()
{
    if (unsigned_.isEmpty())
        return;
    conn_->execute(QStringLiteral("BEGIN IMMEDIATE"));
    clear_signatures(std::nullopt);
    conn_->commit();
}

void UpkeepConnection::close()
{
    if (conn_) {
        try {
            write_signatures();
        } catch (const SqliteError&) {
            _log_exc_once(QStringLiteral("UpkeepConnection.close"));
        }
    }
    drop();
}

void UpkeepConnection::tend(double now)
{
    gone_.drain();
    if (!conn_)
        return;
    // Let go of at once, so that a new file can be made, or this one set
    // aside, started anew or removed.
    if (FileIndexStore::file_removed(*conn_) || store_->wants_file_free(partition_)) {
        drop();
        return;
    }
    if (now - last_use_ > IDLE_CLOSE_SECONDS) {
        close();
        return;
    }
    if (quiet_done_ || now - last_use_ <= QUIET_SECONDS)
        return;
    quiet_done_ = true;
    try {
        write_signatures();
        store_->give_back_free_pages(*conn_, root_);
    } catch (const SqliteError&) {
        _log_exc_once(QStringLiteral("UpkeepConnection.give_back_free_pages"));
        drop();
        return;
    }
    // The next change reads the few pages it needs back in.
    sqlite3_db_release_memory(conn_->handle());
}

std::optional<double> UpkeepConnection::next_due() const
{
    if (!conn_)
        return std::nullopt;
    double due = last_use_ + IDLE_CLOSE_SECONDS;
    if (!quiet_done_)
        due = std::min(due, last_use_ + QUIET_SECONDS);
    return due;
}

} // namespace brindle
