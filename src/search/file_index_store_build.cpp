#include "search/file_index_store.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/sqlite_checkpoint.h"
#include "Calendar/search_support/path_policy.h"
#include "search/build_dir_totals.h"
#include "search/file_row_feed.h"
#include "search/index_failure_text.h"
#include "search/index_schema.h"
#include "search/name_gram_gatherer.h"
#include "search/name_gram_index.h"
#include "search/prepared_file_batch.h"

#include <QDateTime>
#include <QFile>
#include <QSet>
#include <algorithm>
#include <functional>
#include <memory>
#include <sqlite3.h>

namespace brindle {

namespace file_index_store_build_detail {

double store_clock_seconds()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// Changes when another connection commits to the database.
qint64 store_data_version(SqliteConnection& conn)
{
    return conn.scalar(QStringLiteral("PRAGMA data_version")).value().toLongLong();
}

std::function<void(const char*)>& finishing_step_hook()
{
    static std::function<void(const char*)> hook;
    return hook;
}

} // namespace file_index_store_build_detail

using namespace file_index_store_build_detail;

qint64 FileIndexStore::_dir_id(SqliteConnection& conn, qint64 root_id, const QString& path, DirIdCache* cache)
{
    if (cache)
        if (const auto hit = cache->get(path))
            return *hit;
    conn.execute(QStringLiteral("INSERT OR IGNORE INTO dirs(root_id, path) VALUES(?,?)"), {root_id, path});
    const qint64 id = conn.scalar(QStringLiteral("SELECT id FROM dirs WHERE root_id=? AND path=?"), {root_id, path})
                          .value()
                          .toLongLong();
    if (cache)
        cache->set(path, id);
    return id;
}

std::optional<QString> FileIndexStore::_stored_path(SqliteConnection& conn, qint64 root_id, const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    if (auto exact = conn.scalar(QStringLiteral("SELECT path FROM dirs WHERE root_id=? AND path=?"), {root_id, path}))
        return exact->toString();
    // Only Windows paths ignore case; on Linux two spellings are two folders.
    if (!PathPolicy::current().is_windows())
        return std::nullopt;
    if (auto folded = conn.scalar(QStringLiteral("SELECT path FROM dirs WHERE root_id=? AND path=? COLLATE NOCASE"),
                                  {root_id, path}))
        return folded->toString();
    return std::nullopt;
}

void FileIndexStore::insert_batch(SqliteConnection& conn, const QString& root, bool show_all,
                                  const std::vector<FileResultRow>& records, DirIdCache* cache, BuildDirTotals* totals)
{
    PreparedFileBatch batch;
    batch.prepare(records);
    write_prepared(conn, root, show_all, batch, cache, totals);
}

void FileIndexStore::write_prepared(SqliteConnection& conn, const QString& root, bool show_all,
                                    PreparedFileBatch& batch, DirIdCache* cache, BuildDirTotals* totals)
{
    const qint64 root_id = _ensure_root(conn, root, show_all);
    std::vector<qint64> dir_ids;
    dir_ids.reserve(batch.folders().size());
    for (std::size_t i = 0; i < batch.folders().size(); ++i) {
        dir_ids.push_back(_dir_id(conn, root_id, batch.folders()[i].path, cache));
        batch.set_folder_id(i, dir_ids.back());
    }
    // The whole batch in one statement, read from memory by the row feed.
    const std::vector<FileRowFeed::Row>& feed = batch.rows();
    sqlite3* db = conn.handle();
    static const char kInsert[] = "INSERT OR IGNORE INTO files(dir, name, root_id, size, mtime, kind) "
                                  "SELECT dir, name, ?2, size, mtime, kind FROM brindle_file_rows(?1)";
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, kInsert, -1, &stmt, nullptr) != SQLITE_OK) {
        FileRowFeed::register_on(db);
        if (sqlite3_prepare_v2(db, kInsert, -1, &stmt, nullptr) != SQLITE_OK)
            throw SqliteError(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
    }
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(stmt, sqlite3_finalize);
    FileRowFeed::bind(stmt, 1, &feed);
    sqlite3_bind_int64(stmt, 2, root_id);
    if (sqlite3_step(stmt) != SQLITE_DONE)
        throw SqliteError(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
    if (!totals)
        return;
    if (sqlite3_changes64(db) != sqlite3_int64(feed.size())) {
        totals->rows_skipped();
        return;
    }
    for (std::size_t i = 0; i < batch.folders().size(); ++i) {
        const PreparedFileBatch::Folder& folder = batch.folders()[i];
        totals->add(dir_ids[i], qint64(folder.count), folder.mtime_ms, folder.size);
    }
}

std::vector<qint64> FileIndexStore::rootless_ids(SqliteConnection& conn)
{
    // Each distinct root of the folders, by a seek of their unique index.
    std::vector<qint64> out;
    std::optional<QVariant> id = conn.scalar(QStringLiteral("SELECT MIN(root_id) FROM dirs"));
    while (id && !id->isNull()) {
        const qint64 at = id->toLongLong();
        if (!conn.scalar(QStringLiteral("SELECT 1 FROM roots WHERE id=?"), {at}))
            out.push_back(at);
        id = conn.scalar(QStringLiteral("SELECT MIN(root_id) FROM dirs WHERE root_id>?"), {at});
    }
    return out;
}

qint64 FileIndexStore::prepare_root_build(SqliteConnection& conn, const QString& root, bool show_all,
                                          bool keys_in_order, const std::function<void()>& rows_dropped)
{
    const QString k = _key(root);
    conn.commit();
    conn.set_explicit_transactions(true);
    // One write lock from the look-up to the new row: no other writer's row
    // of the root comes in between to make the insert a conflict.
    conn.execute(QStringLiteral("BEGIN IMMEDIATE"));
    const std::optional<QVariant> old = conn.scalar(QStringLiteral("SELECT id FROM roots WHERE root=?"), {k});
    conn.execute(QStringLiteral("DELETE FROM roots WHERE root=?"), {k});
    conn.execute(QStringLiteral("INSERT INTO roots(root, ready, count, updated, show_all) VALUES(?,0,0,?,?)"),
                 {k, store_clock_seconds(), show_all ? 1 : 0});
    conn.commit();
    const qint64 rid = conn.scalar(QStringLiteral("SELECT id FROM roots WHERE root=?"), {k}).value().toLongLong();
    // The kinds interleave: each row would cost a search from the top of
    // the kind index. It is made once at the end (kept through a rebuild, it
    // made it twice as long), and goes before the old rows, whose removal
    // from it cost several times the removal from the table.
    conn.execute(QStringLiteral("DROP INDEX IF EXISTS ix_files_kind"));
    // The old rows, no longer any root's, go in spans of row ids, each its
    // own short write: a waiting writer (another root's build, an edit, the
    // monitor) goes in between two, and a stop of the build is taken there.
    // So go the rows of a removal that a stop, a kill or a power cut ended
    // early, whose root is in no row of `roots` now.
    bool told = false;
    const auto dropped = [&] {
        if (!told && rows_dropped)
            rows_dropped();
        told = true;
    };
    std::vector<qint64> gone = rootless_ids(conn);
    if (old && std::find(gone.begin(), gone.end(), old->toLongLong()) == gone.end())
        gone.push_back(old->toLongLong());
    for (const qint64 id : gone)
        // A folder's rows go after its files': a root with files left keeps
        // its folders, by which the next build finds it.
        for (const char* table : {"files", "dirs"}) {
            const qint64 top = conn.scalar(QStringLiteral("SELECT MAX(rowid) FROM %1").arg(QLatin1String(table)))
                                   .value_or(0)
                                   .toLongLong();
            for (qint64 lo = 0; lo <= top; lo += REMOVAL_SPAN) {
                // By the row ids alone ("+root_id"): through an index of
                // the root's rows, each span would read all of them.
                conn.execute(QStringLiteral("DELETE FROM %1 WHERE rowid>=? AND rowid<? AND +root_id=?")
                                 .arg(QLatin1String(table)),
                             {lo, lo + REMOVAL_SPAN, id});
                if (conn.changes() > 0)
                    dropped();
            }
        }
    dropped();
    NameGramIndex::reset(conn);
    if (keys_in_order) {
        // Appending costs less than sorting every row at the end. Duplicates
        // an interrupted build left behind keep the unique index out until
        // the end of this one, which removes them.
        try {
            conn.execute(QString::fromLatin1(index_unique_files_sql()));
        } catch (const SqliteError& e) {
            if (!e.constraint_failed())
                throw;
        }
    } else {
        conn.execute(QStringLiteral("DROP INDEX IF EXISTS ux_files"));
        // Until the unique index is back, a folder's rows (another root's
        // changes, a query) are found by this one.
        conn.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_files_dir ON files(dir)"));
    }
    return rid;
}

void FileIndexStore::note_build_failure(const QString& root, const std::exception_ptr& error)
{
    note_damage(root, error);
    if (!index_failure_is_full_disk(error))
        return;
    {
        std::lock_guard guard(lock_);
        // Refused before its rows went: they are kept as they are.
        if (entry_locked(root).rows_whole)
            return;
        afresh_partitions_.insert(_partition(root));
    }
    free_wanted_.wake_all();
}

void FileIndexStore::begin_afresh(const QString& root, const QStringList& building)
{
    const QString partition = _partition(root);
    {
        std::lock_guard guard(lock_);
        if (!afresh_partitions_.contains(partition))
            return;
    }
    const QString db = _db_path(partition);
    QSet<QString> built;
    for (const QString& r : building)
        built.insert(_key(r));
    bool rows_kept = false;
    {
        std::lock_guard guard(lock_);
        for (const RootMeta& m : std::as_const(meta_))
            rows_kept = rows_kept || (m.partition == partition && m.rows_whole);
    }
    try {
        IndexConn conn = read_conn(root);
        SqliteQuery q = conn->query(QStringLiteral("SELECT root FROM roots WHERE ready=1"));
        while (q.next())
            rows_kept = rows_kept || !built.contains(_key(q.text(0)));
    } catch (const SqliteError&) {
        // Gone or unreadable: no rows to keep.
    }
    if (rows_kept) {
        if (_sqlite_checkpoint_truncate(db, true)) {
            _log_note(QStringLiteral("FileIndexStore: %1 folded back after a full disk, its whole rows kept").arg(db));
            std::lock_guard guard(lock_);
            afresh_partitions_.remove(partition);
        } else {
            _log_note(QStringLiteral("FileIndexStore: %1 holds whole rows after a full disk, built in place").arg(db));
        }
        return;
    }
    std::lock_guard guard(lock_);
    if (is_held(db)) {
        _log_note(QStringLiteral("FileIndexStore: %1 still open after a full disk, built in place").arg(db));
        return;
    }
    for (const char* tail : {"", "-wal", "-shm"})
        QFile::remove(db + QLatin1String(tail));
    forget_rows_locked(partition);
    afresh_partitions_.remove(partition);
    _log_note(QStringLiteral("FileIndexStore: %1 started anew after a full disk").arg(db));
}

void FileIndexStore::set_finishing_step_hook(std::function<void(const char* step)> hook)
{
    finishing_step_hook() = std::move(hook);
}

qint64 FileIndexStore::finalize_root_build(SqliteConnection& conn, qint64 rid, bool mark_ready,
                                           const BuildDirTotals* totals, const std::atomic<bool>* stop,
                                           std::exception_ptr* failure)
{
    const auto stopped = [stop] { return stop && stop->load(); };
    std::exception_ptr first_failure;
    // Runs one finishing step; a failure is logged and the next step runs,
    // as the partition needs its indexes back, but the root is not ready.
    // A step cut short by the stop is no fault worth a log line.
    const auto step = [&](const char* key, auto&& fn) {
        if (stopped())
            return;
        try {
            if (finishing_step_hook())
                finishing_step_hook()(key);
            fn();
        } catch (...) {
            if (stopped())
                return;
            _log_exc(QString::fromLatin1(key));
            if (!first_failure)
                first_failure = std::current_exception();
        }
    };
    // The name pieces of the new rows are gathered on a reader of their own
    // while this connection makes the other indexes; they are stored only if
    // no other connection wrote in between (its data version unchanged).
    std::unique_ptr<NameGramGatherer> gatherer;
    std::optional<qint64> version_before;
    step("finalize_root_build.name_grams_start", [&] {
        conn.commit();
        version_before = store_data_version(conn);
        gatherer = std::make_unique<NameGramGatherer>(QString::fromUtf8(sqlite3_db_filename(conn.handle(), "main")),
                                                      NameGramIndex::mark_of(conn), stop);
    });
    // The indexes below are made by sorting on this thread alone: SQLite's
    // helper threads made them slower and the build's peak memory larger.
    // Without duplicates the unique index takes at once; only when it is
    // refused is the table de-duplicated: the building root keeps its first
    // row of a name (its own values), other roots keep their newest, so other
    // writers' later values survive.
    bool unique_ok = false;
    bool duplicates = false;
    // Any other failure (a full disk, an I/O error) is a failed step like
    // the others below.
    step("finalize_root_build.ux_files_first", [&] {
        try {
            conn.execute(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ux_files ON files(root_id, dir, name)"));
            unique_ok = true;
        } catch (const SqliteError& e) {
            if (!e.constraint_failed())
                throw;
            duplicates = true;
        }
    });
    if (duplicates) {
        step("finalize_root_build.dedup", [&] {
            conn.execute(QStringLiteral("DELETE FROM files WHERE root_id=? AND rowid NOT IN "
                                        "(SELECT MIN(rowid) FROM files WHERE root_id=? GROUP BY dir, name)"),
                         {rid, rid});
            conn.execute(QStringLiteral("DELETE FROM files WHERE root_id<>? AND rowid NOT IN "
                                        "(SELECT MAX(rowid) FROM files WHERE root_id<>? GROUP BY root_id, dir, name)"),
                         {rid, rid});
        });
        step("finalize_root_build.ux_files", [&] {
            conn.execute(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ux_files ON files(root_id, dir, name)"));
        });
    }
    step("finalize_root_build.ix_files_dir", [&] {
        if (conn.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='index' AND name='ux_files'")))
            conn.execute(QStringLiteral("DROP INDEX IF EXISTS ix_files_dir"));
    });
    step("finalize_root_build.ix_files_kind", [&] { conn.execute(QString::fromLatin1(index_kind_files_sql())); });
    bool summed = false; // the signatures (and the count) came from the build's own sums
    step("finalize_root_build.dir_sig", [&] {
        // The build's own sums know of no removed duplicate.
        if (totals && unique_ok) {
            try {
                summed = totals->write_if_sole_writer(conn, rid);
                if (summed)
                    return;
            } catch (const SqliteError&) {
                conn.rollback();
            }
        }
        // Summed from the rows, a span of folders per write (found by their
        // ids alone, "+root_id"): another writer's turn comes between two.
        // Each folder's rows by the unique index (root, folder, name).
        const qint64 top =
            conn.scalar(QStringLiteral("SELECT MAX(id) FROM dirs WHERE root_id=?"), {rid}).value_or(0).toLongLong();
        for (qint64 lo = 0; lo <= top && !stopped(); lo += SIGNATURE_SPAN)
            conn.execute(
                QStringLiteral("UPDATE dirs SET sig = (SELECT printf('%d:%d:%d', COUNT(*), COALESCE(SUM(mtime),0), "
                               "COALESCE(SUM(size),0)) FROM files WHERE files.root_id = dirs.root_id AND files.dir = "
                               "dirs.id) WHERE +root_id=? AND id>=? AND id<?"),
                {rid, lo, lo + SIGNATURE_SPAN});
    });
    step("finalize_root_build.commit1", [&] { conn.commit(); });
    // A failure leaves the new rows to the scan that covers rows past the index.
    step("finalize_root_build.name_grams", [&] {
        std::optional<NameGramIndex::Gathered> gathered = gatherer ? gatherer->take() : std::nullopt;
        const bool stored = gathered && version_before && store_data_version(conn) == *version_before
            && NameGramIndex::store(conn, std::move(*gathered));
        if (!stored)
            NameGramIndex::extend(conn);
    });
    gatherer.reset();
    qint64 count = 0;
    step("finalize_root_build.ready", [&] {
        conn.execute(QStringLiteral("PRAGMA cache_size=-2000"));
        // Under the write lock, so that no row comes between the count and its record.
        conn.execute(QStringLiteral("BEGIN IMMEDIATE"));
        count = summed && totals->sole_writer(conn) ? totals->rows() : root_file_count(conn, rid);
        conn.execute(QStringLiteral("UPDATE roots SET count=?, updated=?, ready=? WHERE id=?"),
                     {count, store_clock_seconds(), mark_ready && !first_failure ? 1 : 0, rid});
        conn.commit();
    });
    if (failure)
        *failure = first_failure;
    return count;
}

} // namespace brindle
