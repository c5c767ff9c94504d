#include "search/file_index_store.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/delete_once_ended.h"
#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/sqlite_write_gate.h"
#include "Calendar/core/live_threads.h"
#include "search/file_index_open_files.h"
#include "search/index_edit_writer.h"
#include "search/index_failure_text.h"
#include "search/index_paths.h"
#include "search/index_reader_open.h"
#include "search/index_mount.h"
#include "search/index_schema.h"
#include "search/name_gram_index.h"
#include "search/store_background.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <future>
#include <sqlite3.h>

namespace brindle {

namespace file_index_store_detail {

// Stopped work ends at its next statement; the bound only matters for a
// thread held outside SQLite, and it keeps the exit within its budget.
constexpr int kStoreThreadExitBoundMs = 500;
// How long a writer waits for the connections of a removed index file to go.
constexpr int kRemovedFileLetGoMs = 3000;
// How often a connection waiting for a clear looks whether to stop.
constexpr int kClearingLookMs = 50;
// How long a validation waits to store a count it could do without.
constexpr int kSpareCountWaitMs = 100;

double now_seconds()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

} // namespace file_index_store_detail

FileIndexStore::FileIndexStore()
    : open_files_(std::make_shared<OpenFiles>()), background_(std::make_shared<StoreBackground>()),
      edits_(std::make_unique<IndexEditWriter>()), owner_thread_(QThread::currentThread())
{
    migrate_legacy_index(file_index_dir());
    QDir().mkpath(file_index_dir());
}

FileIndexStore::~FileIndexStore()
{
    // The page's edits use the store: they stop first, the running one at
    // its next statement, and are let end before the store's members go.
    edits_->stop();
    // A vacuum of a large index can run for minutes: it is stopped, and the
    // exit never waits long for it.
    background_->close();
    reap_threads_bounded(file_index_store_detail::kStoreThreadExitBoundMs);
    edits_.reset();
    mt_conns_.clear();
}

QString FileIndexStore::_key(const QString& root)
{
    return index_root_key(root);
}
QString FileIndexStore::_partition(const QString& root)
{
    return index_partition(root);
}
QString FileIndexStore::_db_path(const QString& partition)
{
    return index_db_path(partition);
}

IndexConn FileIndexStore::_connect(const QString& path, bool write, std::optional<int> write_wait_ms)
{
    std::shared_future<void> clearing;
    {
        std::lock_guard guard(open_files_->mutex);
        clearing = open_files_->clearing;
    }
    if (clearing.valid() && clearing.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        // (The page opens none before the files went.) A thread of the
        // store's, which the clear waits for, and an edit it cut short end
        // instead of waiting for it: what they would write goes with the files.
        while (clearing.wait_for(std::chrono::milliseconds(file_index_store_detail::kClearingLookMs))
               != std::future_status::ready)
            if (on_store_thread() || (edits_->on_writer_thread() && edits_->stopping()))
                throw SqliteError(SQLITE_INTERRUPT, "the index is being cleared");
    }
    if (!QFileInfo::exists(path)) {
        // A reader never makes an empty file in place of the index.
        if (!write)
            throw SqliteError(SQLITE_CANTOPEN, "the index file does not exist");
        // The folder may have been removed while the program runs.
        QDir().mkpath(QFileInfo(path).absolutePath());
        // The log of a file removed under the program would be read as the
        // new file's: it goes first, once no connection of the old one is left.
        const QStringList leftovers{path + QStringLiteral("-wal"), path + QStringLiteral("-shm")};
        if (std::any_of(leftovers.cbegin(), leftovers.cend(), [](const QString& f) { return QFileInfo::exists(f); })) {
            // Connections of the removed file let go of it at their next
            // turn (a change monitor's within its poll); the GUI thread's
            // own went when a search found the file gone, and it never waits.
            const QDeadlineTimer until(
                QThread::currentThread() == owner_thread_ ? 0 : file_index_store_detail::kRemovedFileLetGoMs);
            while (is_held(path) && !until.hasExpired())
                QThread::msleep(10);
            if (is_held(path))
                throw SqliteError(SQLITE_CANTOPEN, "the index file was removed while still open");
            for (const QString& f : leftovers)
                QFile::remove(f);
        }
        // The roots the file held are not in the one made here.
        std::lock_guard guard(lock_);
        for (const RootMeta& m : std::as_const(meta_))
            if (_db_path(m.partition) == path) {
                forget_rows_locked(m.partition);
                break;
            }
    }
    std::unique_ptr<SqliteConnection> raw = write ? SqliteConnection::open(path, 15.0) : open_index_reader(path, 15.0);
    raw->set_write_gate(SqliteWriteGate::for_file(path));
    raw->set_write_wait_bound(write_wait_ms);
    raw->execute(QStringLiteral("PRAGMA busy_timeout=15000"));
    raw->execute(QStringLiteral("PRAGMA cache_size=-2000"));
    if (write && !index_schema_in_place(*raw)) {
        // The page size only takes on a new file, so it goes before WAL.
        raw->execute(QStringLiteral("PRAGMA page_size=8192"));
        // Freed pages can then be given back in small steps at quiet moments
        // (give_back_free_pages); an older file takes it at its next VACUUM.
        // Only a new file: on one that holds tables the setting is a write.
        if (raw->scalar(QStringLiteral("PRAGMA page_count")).value_or(0).toLongLong() == 0)
            raw->execute(QStringLiteral("PRAGMA auto_vacuum=INCREMENTAL"));
        raw->scalar(QStringLiteral("PRAGMA journal_mode=WAL"));
        raw->executescript(QString::fromLatin1(index_schema_tables_sql()));
        raw->executescript(QString::fromLatin1(NameGramIndex::schema_sql()));
        // Stamped once: a stamp on every open would be a write, and a wait
        // behind any other writer.
        if (raw->scalar(QStringLiteral("PRAGMA user_version")).value_or(0).toInt() != SCHEMA_VERSION)
            raw->execute(QStringLiteral("PRAGMA user_version=%1").arg(SCHEMA_VERSION));
    }
    if (write) {
        // Every writer of the index: the log is synced before a checkpoint
        // writes its pages back, so a power cut can lose the last commits
        // but never leave the file half written. A commit itself syncs nothing.
        raw->execute(QStringLiteral("PRAGMA synchronous=NORMAL"));
        // A write the index may refuse like any other (a full disk): the
        // writer then fails with the cause, and its caller tells it.
        ensure_files_indexes(*raw);
    }
    raw->set_write_wait_bound(std::nullopt);
    std::shared_ptr<OpenFiles> files = open_files_;
    {
        std::lock_guard guard(files->mutex);
        ++files->counts[path];
    }
    return IndexConn(raw.release(), [files, path](SqliteConnection* c) {
        delete c;
        std::lock_guard guard(files->mutex);
        if (--files->counts[path] <= 0)
            files->counts.remove(path);
    });
}

bool FileIndexStore::is_held(const QString& db_path) const
{
    return held_in(*open_files_, db_path);
}

bool FileIndexStore::held_in(OpenFiles& files, const QString& db_path)
{
    std::lock_guard guard(files.mutex);
    return files.counts.value(db_path) > 0;
}

bool FileIndexStore::file_removed(SqliteConnection& conn)
{
    int moved = 0;
    return sqlite3_file_control(conn.handle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0;
}

SqliteConnection& FileIndexStore::_mt_conn(const QString& partition, std::optional<int> write_wait_ms)
{
    auto it = mt_conns_.constFind(partition);
    if (it != mt_conns_.cend()) {
        // Writes through a connection to a removed file would be lost.
        if (file_removed(**it)) {
            mt_conns_.remove(partition);
            throw SqliteError(SQLITE_CANTOPEN, "the index file was removed while open");
        }
        return **it;
    }
    IndexConn conn = _connect(_db_path(partition), true, write_wait_ms);
    mt_conns_.insert(partition, conn);
    return *conn;
}

IndexConn FileIndexStore::write_conn(const QString& root)
{
    return _connect(_db_path(_partition(root)), true);
}

IndexConn FileIndexStore::read_conn(const QString& root)
{
    return _connect(_db_path(_partition(root)), false);
}

bool FileIndexStore::is_ready(const QString& root) const
{
    std::lock_guard guard(lock_);
    auto it = meta_.constFind(_key(root));
    return it != meta_.cend() && it->ready;
}

std::optional<QString> FileIndexStore::root_path(const QString& root) const
{
    std::lock_guard guard(lock_);
    auto it = meta_.constFind(_key(root));
    if (it == meta_.cend())
        return std::nullopt;
    return it->path;
}

bool FileIndexStore::show_all_of(const QString& root) const
{
    std::lock_guard guard(lock_);
    auto it = meta_.constFind(_key(root));
    return it == meta_.cend() || it->show_all;
}

std::optional<RootMeta> FileIndexStore::meta_of(const QString& root) const
{
    std::lock_guard guard(lock_);
    auto it = meta_.constFind(_key(root));
    if (it == meta_.cend())
        return std::nullopt;
    return *it;
}

quint64 FileIndexStore::build_of(const QString& root) const
{
    std::lock_guard guard(lock_);
    auto it = meta_.constFind(_key(root));
    return it == meta_.cend() ? 0 : it->build;
}

void FileIndexStore::create_pending(const QString& root, bool show_all)
{
    RootMeta m;
    m.path = root;
    m.show_all = show_all;
    m.partition = _partition(root);
    const QString key = _key(root);
    std::lock_guard guard(lock_);
    m.build = ++builds_begun_;
    if (auto it = meta_.constFind(key); it != meta_.cend())
        m.rows_whole = it->rows_whole;
    meta_.insert(key, m);
}

bool FileIndexStore::rows_whole(const QString& root) const
{
    std::lock_guard guard(lock_);
    auto it = meta_.constFind(_key(root));
    return it != meta_.cend() && it->rows_whole;
}

void FileIndexStore::note_rows_dropped(const QString& root)
{
    std::lock_guard guard(lock_);
    RootMeta& m = entry_locked(root);
    m.rows_whole = false;
    m.stale = false;
}

bool FileIndexStore::index_read_only()
{
    return folder_on_read_only_mount(file_index_dir());
}

void FileIndexStore::forget_rows_locked(const QString& partition)
{
    for (RootMeta& m : meta_)
        if (m.partition == partition) {
            m.ready = false;
            m.rows_whole = false;
        }
}

void FileIndexStore::begin_build(const QString& root)
{
    std::lock_guard guard(lock_);
    entry_locked(root).build = ++builds_begun_;
}

RootMeta& FileIndexStore::entry_locked(const QString& root)
{
    auto it = meta_.find(_key(root));
    if (it == meta_.end()) {
        RootMeta m;
        m.path = root;
        m.partition = _partition(root);
        it = meta_.insert(_key(root), m);
    }
    return *it;
}

void FileIndexStore::mark_ready_mem(const QString& root, bool show_all, std::optional<qint64> count)
{
    std::lock_guard guard(lock_);
    RootMeta& m = entry_locked(root);
    m.ready = true;
    m.rows_whole = true;
    // The entry must carry the flag its index was built or validated with.
    m.show_all = show_all;
    if (count)
        m.count = *count;
}

qint64 FileIndexStore::_ensure_root(SqliteConnection& conn, const QString& root, std::optional<bool> show_all)
{
    const QString k = _key(root);
    const double now = file_index_store_detail::now_seconds();
    if (!show_all)
        conn.execute(QStringLiteral("INSERT OR IGNORE INTO roots(root, ready, count, updated, show_all) "
                                    "VALUES(?,0,0,?,1)"),
                     {k, now});
    else
        conn.execute(QStringLiteral("INSERT INTO roots(root, ready, count, updated, show_all) VALUES(?,0,0,?,?) "
                                    "ON CONFLICT(root) DO UPDATE SET updated=excluded.updated, "
                                    "show_all=excluded.show_all"),
                     {k, now, *show_all ? 1 : 0});
    return conn.scalar(QStringLiteral("SELECT id FROM roots WHERE root=?"), {k}).value().toLongLong();
}

bool FileIndexStore::persist_ready_async(const QString& root, std::optional<qint64> count, WriteRefused refused)
{
    const quint64 build = build_of(root);
    try {
        start_store_thread(QStringLiteral("fs_ready_%1").arg(_partition(root)), [this, root, count, build, refused] {
            IndexConn conn;
            try {
                if (readiness_stored(root, count))
                    return;
                conn = write_conn(root);
                // The end of the program ends its wait for the write gate.
                conn->set_progress_handler(STOP_CHECK_STEPS,
                                           [background = background_] { return background->closing(); });
                const qint64 rid = _ensure_root(*conn, root);
                // The write lock is held from here: a later build's start
                // either came before, and this record is dropped, or waits.
                if (build_of(root) != build) {
                    conn->rollback();
                    return;
                }
                const qint64 c = count ? *count : root_file_count(*conn, rid);
                const bool show_all = show_all_of(root);
                conn->execute(QStringLiteral("UPDATE roots SET ready=1, count=?, updated=?, show_all=? WHERE id=?"),
                              {c, file_index_store_detail::now_seconds(), show_all ? 1 : 0, rid});
                conn->commit();
                std::lock_guard guard(lock_);
                auto it = meta_.find(_key(root));
                if (it != meta_.end()) {
                    it->id = rid;
                    it->count = c;
                }
            } catch (...) {
                _log_exc(QStringLiteral("persist_ready_async"));
                const std::exception_ptr error = std::current_exception();
                if (conn) {
                    try {
                        conn->rollback();
                    } catch (...) {
                        _log_exc(QStringLiteral("persist_ready_async.rollback"));
                    }
                }
                // A later build of the root has its own say; at the end of
                // the program the next start finds the root not adopted.
                if (build_of(root) != build || background_->closing() || clearing_files())
                    return;
                note_write_failure(root, error, conn.get());
                mark_stale(root);
                if (refused)
                    refused(_key(root), index_failure_cause(error), build);
            }
        });
        return true;
    } catch (...) {
        _log_exc(QStringLiteral("persist_ready_async.start"));
        return false;
    }
}

bool FileIndexStore::readiness_stored(const QString& root, std::optional<qint64> count)
{
    try {
        IndexConn conn = read_conn(root);
        qint64 rid = 0;
        qint64 stored = 0;
        {
            SqliteQuery q =
                conn->query(QStringLiteral("SELECT id, ready, count, show_all FROM roots WHERE root=?"), {_key(root)});
            if (!q.next() || q.is_null(1) || q.integer(1) == 0 || q.is_null(2)
                || (q.integer(3) != 0) != show_all_of(root))
                return false;
            rid = q.integer(0);
            stored = q.integer(2);
        }
        const qint64 c = count ? *count : root_file_count(*conn, rid);
        if (c != stored)
            return false;
        std::lock_guard guard(lock_);
        auto it = meta_.find(_key(root));
        if (it != meta_.end()) {
            it->id = rid;
            it->count = c;
        }
        return true;
    } catch (const SqliteError&) {
        return false; // the write tells what the index refuses
    }
}

bool FileIndexStore::cache_valid(const QString& root, bool show_all)
{
    const QString partition = _partition(root);
    bool damaged = false;
    {
        std::lock_guard guard(lock_);
        auto it = meta_.find(_key(root));
        if (it != meta_.end() && it->stale) {
            it->ready = false;
            return false;
        }
        damaged = damaged_partitions_.contains(partition);
        if (!damaged && afresh_partitions_.contains(partition)) {
            // Its build starts the file anew, which this thread's connection would hold.
            mt_conns_.remove(partition);
            return false;
        }
    }
    if (damaged) {
        set_aside_damaged(partition, QStringLiteral("noted damaged"));
        return false;
    }
    const QString db = _db_path(partition);
    if (!QFileInfo::exists(db)) {
        // Removed while the program ran: every root it held is built anew,
        // and the GUI thread lets go of the file that went.
        _release_mt_conn(partition);
        std::lock_guard guard(lock_);
        forget_rows_locked(partition);
        return false;
    }
    try {
        IndexConn conn = read_conn(root);
        qint64 id = 0;
        bool has_count = false;
        {
            SqliteQuery q =
                conn->query(QStringLiteral("SELECT id, ready, count, show_all FROM roots WHERE root=?"), {_key(root)});
            if (!q.next())
                return false;
            id = q.integer(0);
            if (q.is_null(1) || q.integer(1) == 0)
                return false;
            if ((q.integer(3) != 0) != show_all)
                return false;
            has_count = !q.is_null(2) && q.integer(2) > 0;
        }
        if (!has_count) {
            const qint64 cnt = root_file_count(*conn, id);
            if (cnt <= 0)
                return false;
            // The count is kept for the next start; a disk that refuses it,
            // or a writer that holds the file longer than a moment, leaves
            // the index as valid as it read.
            conn->set_write_wait_bound(file_index_store_detail::kSpareCountWaitMs);
            try {
                conn->execute(QStringLiteral("UPDATE roots SET count=? WHERE id=?"), {cnt, id});
                conn->commit();
            } catch (const SqliteError& e) {
                const int primary = e.code() & 0xff;
                if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
                    throw;
                _log_exc(QStringLiteral("FileIndexStore.cache_valid.count"));
                conn->rollback();
            }
        }
        restore_name_index_if_missing(root, *conn);
        return true;
    } catch (const SqliteError& e) {
        const int primary = e.code() & 0xff;
        if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
            set_aside_damaged(_partition(root), QString::fromStdString(e.what()));
        return false;
    } catch (...) {
        return false;
    }
}

void FileIndexStore::restore_name_index_if_missing(const QString& root, SqliteConnection& conn)
{
    bool missing = true;
    try {
        missing = NameGramIndex::missing(conn);
    } catch (const SqliteError&) {
        // A database from before the name index: its tables are made too.
    }
    if (missing)
        restore_name_index_async(root);
}

bool FileIndexStore::set_aside_damaged(const QString& partition, const QString& why)
{
    // The index only mirrors the disk: a damaged file is dropped and built anew.
    _release_mt_conn(partition);
    const QString db = _db_path(partition);
    std::lock_guard guard(lock_);
    forget_rows_locked(partition);
    // Until it is free it stays noted: the next search sets it aside.
    damaged_partitions_.insert(partition);
    if (is_held(db)) {
        _log_note(QStringLiteral("FileIndexStore: %1 damaged (%2), still open, kept").arg(db, why));
        free_wanted_.wake_all();
        return false;
    }
    for (const char* tail : {"", "-wal", "-shm"})
        QFile::remove(db + QLatin1String(tail));
    damaged_partitions_.remove(partition);
    _log_note(QStringLiteral("FileIndexStore: %1 damaged (%2), set aside for a rebuild").arg(db, why));
    return true;
}

void FileIndexStore::note_write_failure(const QString& root, const std::exception_ptr& error, SqliteConnection* conn)
{
    note_damage(root, error);
    if (!conn)
        return;
    try {
        conn->execute(QStringLiteral("UPDATE roots SET ready=0 WHERE root=?"), {_key(root)});
        conn->commit();
    } catch (...) {
        // The failure is told all the same; this session never adopts the
        // record, and the next start's verification finds what drifted.
        _log_exc(QStringLiteral("FileIndexStore.note_write_failure"));
        try {
            conn->rollback();
        } catch (...) {
        }
    }
}

bool FileIndexStore::note_damage(const QString& root, const std::exception_ptr& error)
{
    if (!index_failure_is_damage(error))
        return false;
    {
        std::lock_guard guard(lock_);
        damaged_partitions_.insert(_partition(root));
    }
    free_wanted_.wake_all();
    return true;
}

void FileIndexStore::mark_stale(const QString& root)
{
    std::lock_guard guard(lock_);
    RootMeta& m = entry_locked(root);
    m.ready = false;
    m.stale = true;
}

bool FileIndexStore::set_aside_noted_damage()
{
    QSet<QString> noted;
    {
        std::lock_guard guard(lock_);
        noted = damaged_partitions_;
    }
    bool any = false;
    for (const QString& partition : noted)
        any = set_aside_damaged(partition, QStringLiteral("found in use")) || any;
    return any;
}

bool FileIndexStore::has_noted_damage() const
{
    std::lock_guard guard(lock_);
    return !damaged_partitions_.isEmpty();
}

bool FileIndexStore::wants_file_free(const QString& partition) const
{
    {
        std::lock_guard guard(lock_);
        if (damaged_partitions_.contains(partition) || afresh_partitions_.contains(partition))
            return true;
    }
    return clearing_files();
}

void FileIndexStore::start_store_thread(const QString& name, std::function<void()> body, bool detachable)
{
    reap_threads(false);
    GuardedThread* thread = GuardedThread::create(std::move(body));
    thread->setObjectName(name);
    {
        std::lock_guard guard(threads_mutex_);
        // The store is ending (an edit that ends with it asks for a
        // checkpoint, say): its end has taken the list of threads to wait
        // for, so nothing new starts.
        if (threads_closed_) {
            delete thread;
            return;
        }
        // Started by a build too: it belongs to the store's thread all the same.
        if (thread->thread() != owner_thread_)
            thread->moveToThread(owner_thread_);
        threads_.push_back({thread, detachable, ++threads_started_});
    }
    start_thread(thread);
}

bool FileIndexStore::on_store_thread()
{
    std::lock_guard guard(threads_mutex_);
    return std::any_of(threads_.cbegin(), threads_.cend(),
                       [](const StoreThread& t) { return t.thread == QThread::currentThread(); });
}

void FileIndexStore::reap_threads(bool wait_all)
{
    std::vector<GuardedThread*> done;
    {
        std::lock_guard guard(threads_mutex_);
        std::vector<StoreThread> keep;
        for (const StoreThread& t : threads_) {
            if (wait_all || t.thread->isFinished())
                done.push_back(t.thread);
            else
                keep.push_back(t);
        }
        threads_.swap(keep);
    }
    // A readiness write or checkpoint never outlives the store it touches.
    for (GuardedThread* t : done) {
        t->wait();
        drop_ended_thread(t);
    }
}

void FileIndexStore::reap_threads_bounded(int bound_ms)
{
    std::vector<StoreThread> all;
    {
        std::lock_guard guard(threads_mutex_);
        all.swap(threads_);
        threads_closed_ = true;
    }
    const QDeadlineTimer deadline(bound_ms);
    for (const StoreThread& t : all) {
        if (!t.detachable) {
            t.thread->wait();
        } else if (!t.thread->wait(deadline)) {
            // It holds only what it shares with the store's background.
            _log_note(QStringLiteral("FileIndexStore: %1 still running at the end, left to finish")
                          .arg(t.thread->objectName()));
            delete_once_ended(t.thread);
            continue;
        }
        drop_ended_thread(t.thread);
    }
}

void FileIndexStore::drop_ended_thread(GuardedThread* thread)
{
    if (thread->thread() == QThread::currentThread())
        delete thread;
    else
        thread->deleteLater();
}

} // namespace brindle
