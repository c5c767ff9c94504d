#include "search/upkeep_connection.h"

#include "Calendar/core/crash_log.h"

#include <QFileInfo>
#include <algorithm>
#include <sqlite3.h>

namespace brindle {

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
        conn_->execute(QStringLiteral("PRAGMA wal_autocheckpoint=%1").arg(LOG_PAGES));
        db_ = db;
        partition_ = partition;
    }
    root_ = root;
    last_use_ = now;
    quiet_done_ = false;
    return *conn_;
}

void UpkeepConnection::tend(double now)
{
    if (!conn_)
        return;
    // Let go of at once, so that a new file can be made, or this one set
    // aside, started anew or removed.
    if (FileIndexStore::file_removed(*conn_) || store_->wants_file_free(partition_)
        || now - last_use_ > IDLE_CLOSE_SECONDS) {
        drop();
        return;
    }
    if (quiet_done_ || now - last_use_ <= QUIET_SECONDS)
        return;
    quiet_done_ = true;
    try {
        store_->give_back_free_pages(*conn_, root_);
    } catch (const SqliteError&) {
        _log_exc_once(QStringLiteral("UpkeepConnection.give_back_free_pages"));
        drop();
        return;
    }
    // The next change reads the few pages it needs back in.
    sqlite3_db_release_memory(conn_->handle());
}

std::optional<double> UpkeepConnection::next_due(double now) const
{
    if (!conn_)
        return std::nullopt;
    double due = std::min(now + CHECK_SECONDS, last_use_ + IDLE_CLOSE_SECONDS);
    if (!quiet_done_)
        due = std::min(due, last_use_ + QUIET_SECONDS);
    return due;
}

} // namespace brindle
