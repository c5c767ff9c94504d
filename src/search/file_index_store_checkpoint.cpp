#include "search/file_index_store.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/sqlite_checkpoint.h"
#include "Calendar/core/sqlite_write_gate.h"
#include "search/index_edit_writer.h"
#include "search/name_gram_index.h"
#include "search/store_background.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>
#include <algorithm>
#include <atomic>
#include <sqlite3.h>

namespace brindle {

namespace file_index_store_checkpoint_detail {

// How long a compaction waits for its turn at the file before it gives up.
constexpr int kCompactionWaitMs = 3000;
// The smallest step of free pages given back at once.
constexpr qint64 kSmallestGiveBackPages = 16;

std::atomic<qint64>& free_bytes_floor()
{
    static std::atomic<qint64> bytes{FileIndexStore::FREE_BYTES_GIVEN_BACK};
    return bytes;
}

std::function<void()>& before_compaction_hook()
{
    static std::function<void()> hook;
    return hook;
}

void run_before_long_work_hook()
{
    if (before_compaction_hook())
        before_compaction_hook()();
}

// The free pages go back in short steps, each its own write: the others'
// turns come in between, and the rows keep their ids. A step that a writer
// comes for meanwhile is cut short (it changed nothing) and the next one is
// half as large, down to a step that fits between the others' turns; one
// that ends undisturbed makes the next twice as large again.
void give_back_in_steps(SqliteConnection& conn, StoreBackgroundEntry& entry)
{
    qint64 step = FileIndexStore::GIVE_BACK_PAGES;
    while (!entry.stopped() && conn.scalar(QStringLiteral("PRAGMA freelist_count")).value_or(0).toLongLong() > 0) {
        bool gave_way = false;
        try {
            entry.run_yielding([&conn, &gave_way] { return gave_way = conn.others_waiting(); },
                               [&] { conn.execute(QStringLiteral("PRAGMA incremental_vacuum(%1)").arg(step)); });
            step = std::min<qint64>(FileIndexStore::GIVE_BACK_PAGES, step * 2);
        } catch (const SqliteError&) {
            if (!gave_way)
                throw;
            step = std::max<qint64>(kSmallestGiveBackPages, step / 2);
        }
    }
}

// `background`, when given, may stop the work when the store closes.
// `compaction`: after a build, only where enough pages are free, and by
// incremental steps where the file allows them.
bool vacuum_database(const QString& db, StoreBackground* background, bool compaction)
{
    try {
        if (!QFileInfo::exists(db))
            return false;
        auto conn = SqliteConnection::open(db, 3.0);
        conn->set_write_gate(SqliteWriteGate::for_file(db));
        // The program's other writers bound its wait for them as SQLite's busy wait does another process's.
        conn->set_write_wait_bound(kCompactionWaitMs);
        conn->execute(QStringLiteral("PRAGMA busy_timeout=3000"));
        StoreBackgroundEntry entry(background, conn->handle());
        if (!entry.entered())
            return false;
        // The name pieces point at rowids of `files`, which VACUUM may
        // renumber. They stay while every covered row keeps its name and are
        // made again otherwise; an interrupted VACUUM changes nothing, so a
        // close at any point leaves them standing.
        // Read before the hook as after it: the connection holds the log from here.
        const qint64 pages = conn->scalar(QStringLiteral("PRAGMA page_count")).value_or(0).toLongLong();
        const qint64 free = conn->scalar(QStringLiteral("PRAGMA freelist_count")).value_or(0).toLongLong();
        bool indexed = false;
        quint64 before = 0;
        const auto take_digest = [&] {
            indexed = conn->scalar(QStringLiteral("SELECT 1 FROM name_gram_mark")).has_value();
            before = indexed ? NameGramIndex::covered_names_digest(*conn) : 0;
        };
        if (!compaction)
            take_digest();
        run_before_long_work_hook();
        if (entry.stopped())
            return false;
        if (compaction) {
            const qint64 page_size = conn->scalar(QStringLiteral("PRAGMA page_size")).value_or(0).toLongLong();
            const bool incremental = conn->scalar(QStringLiteral("PRAGMA auto_vacuum")).value_or(0).toInt() == 2;
            switch (FileIndexStore::compaction_for(pages, free, page_size, incremental)) {
            case FileIndexStore::Compaction::none:
                return false;
            case FileIndexStore::Compaction::in_steps:
                give_back_in_steps(*conn, entry);
                return !entry.stopped();
            case FileIndexStore::Compaction::whole:
                break;
            }
            take_digest();
        }
        // VACUUM writes the whole file again into the log: on a disk without
        // room for that it fails, and the log it grew leaves the disk full
        // for the index's own writes.
        const QStorageInfo disk(QFileInfo(db).absolutePath());
        const qint64 size = QFileInfo(db).size();
        if (disk.isValid() && disk.bytesAvailable() < size + size / 4) {
            _log_note(QStringLiteral("FileIndexStore: no room to compact %1, left as it is").arg(db));
            return false;
        }
        try {
            // A file made before the index gave space back learns it here;
            // VACUUM is one transaction, so a cut-short one leaves the file as
            // it was. It gives way to any writer that comes for its turn (a
            // build, an edit, the monitor): the next build's compaction tries again.
            conn->execute(QStringLiteral("PRAGMA auto_vacuum=INCREMENTAL"));
            entry.run_yielding([&conn] { return conn->others_waiting(); },
                               [&conn] { conn->execute(QStringLiteral("VACUUM")); });
        } catch (const SqliteError&) {
            // What it wrote of the log goes back to the disk, by a checkpoint
            // that gives way to the writers too.
            if (!_sqlite_checkpoint_truncate(db, true))
                _log_note(
                    QStringLiteral("FileIndexStore: the log of a compaction cut short left to the next checkpoint"));
            return false;
        }
        bool same = !indexed;
        try {
            same = same || NameGramIndex::covered_names_digest(*conn) == before;
        } catch (const SqliteError&) {
            // Stopped before it could tell: the pieces may point at other rows.
        }
        if (!same) {
            // Pieces at renumbered rows would hide names, so they go even
            // when the store is closing; queries scan until they are made.
            entry.run_past_stop([&] {
                NameGramIndex::reset(*conn);
                conn->commit();
            });
            if (!entry.stopped())
                NameGramIndex::extend(*conn);
        }
        return true;
    } catch (...) {
        return false;
    }
}

void restore_name_index(const QString& db, StoreBackground* background)
{
    try {
        auto conn = SqliteConnection::open(db, 15.0);
        conn->set_write_gate(SqliteWriteGate::for_file(db));
        conn->execute(QStringLiteral("PRAGMA busy_timeout=15000"));
        const StoreBackgroundEntry entry(background, conn->handle());
        if (!entry.entered())
            return;
        conn->executescript(QString::fromLatin1(NameGramIndex::schema_sql()));
        run_before_long_work_hook();
        if (entry.stopped())
            return;
        conn->execute(QStringLiteral("BEGIN IMMEDIATE"));
        if (NameGramIndex::missing(*conn))
            NameGramIndex::extend(*conn);
        conn->commit();
    } catch (...) {
        // Cut short: queries scan, and the next open tries again.
    }
}

} // namespace file_index_store_checkpoint_detail

using namespace file_index_store_checkpoint_detail;

bool FileIndexStore::vacuum_partition(const QString& root)
{
    return vacuum_database(_db_path(_partition(root)), nullptr, false);
}

void FileIndexStore::leave_log_to_checkpointer(SqliteConnection& conn) noexcept
{
    conn.set_log_checkpoint_pages(0);
    sqlite3_db_config(conn.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

void FileIndexStore::set_before_compaction_hook(std::function<void()> hook)
{
    before_compaction_hook() = std::move(hook);
}

void FileIndexStore::start_partition_work(const QString& name, const QString& root,
                                          void (*work)(const QString& db, StoreBackground* background))
{
    const QString partition = _partition(root);
    try {
        start_store_thread(
            QStringLiteral("%1_%2").arg(name, partition),
            [background = background_, db = _db_path(partition), work] { work(db, background.get()); }, true);
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("FileIndexStore.%1").arg(name));
    }
}

void FileIndexStore::restore_name_index_async(const QString& root)
{
    start_partition_work(QStringLiteral("fs_grams"), root, restore_name_index);
}

void FileIndexStore::vacuum_partition_async(const QString& root)
{
    start_partition_work(QStringLiteral("fs_vacuum"), root,
                         [](const QString& db, StoreBackground* background) { vacuum_database(db, background, true); });
}

qint64 FileIndexStore::free_bytes_worth_giving_back()
{
    return free_bytes_floor().load();
}

void FileIndexStore::set_free_bytes_worth_giving_back(qint64 bytes)
{
    free_bytes_floor().store(bytes < 0 ? FREE_BYTES_GIVEN_BACK : bytes);
}

FileIndexStore::Compaction FileIndexStore::compaction_for(qint64 pages, qint64 free_pages, qint64 page_size,
                                                          bool incremental)
{
    if (free_pages <= 0 || free_pages * FREE_SHARE_GIVEN_BACK < pages
        || free_pages * page_size < free_bytes_worth_giving_back())
        return Compaction::none;
    if (incremental)
        return Compaction::in_steps;
    return (pages - free_pages) * page_size <= WHOLE_VACUUM_MOST_BYTES ? Compaction::whole : Compaction::none;
}

void FileIndexStore::give_back_free_pages(SqliteConnection& conn, const QString& root)
{
    const qint64 pages = conn.scalar(QStringLiteral("PRAGMA page_count")).value_or(0).toLongLong();
    const qint64 free = conn.scalar(QStringLiteral("PRAGMA freelist_count")).value_or(0).toLongLong();
    const qint64 page_size = conn.scalar(QStringLiteral("PRAGMA page_size")).value_or(0).toLongLong();
    const bool incremental = conn.scalar(QStringLiteral("PRAGMA auto_vacuum")).value_or(0).toInt() == 2;
    const Compaction compaction = compaction_for(pages, free, page_size, incremental);
    if (compaction == Compaction::none)
        return;
    if (compaction == Compaction::in_steps) {
        conn.execute(QStringLiteral("PRAGMA incremental_vacuum(%1)").arg(std::min<qint64>(free, GIVE_BACK_PAGES)));
        return;
    }
    bool first = false;
    {
        std::lock_guard guard(lock_);
        first = !compactions_asked_.contains(_partition(root));
        compactions_asked_.insert(_partition(root));
    }
    if (first)
        vacuum_partition_async(root);
}

bool FileIndexStore::checkpoint_partition_bg(const QString& root, bool truncate)
{
    return _sqlite_checkpoint_truncate(_db_path(_partition(root)), truncate);
}

void FileIndexStore::ckpt_dispatch(const QString& partition, bool truncate)
{
    background_->set_ckpt_state(partition, std::nullopt);
    try {
        start_store_thread(
            QStringLiteral("fs_ckpt_%1").arg(partition),
            [background = background_, partition, db = _db_path(partition), truncate] {
                bool ok = false;
                try {
                    ok = _sqlite_checkpoint_truncate(db, truncate);
                } catch (...) {
                    _log_exc(QStringLiteral("FileIndexStore.ckpt_dispatch.checkpoint"));
                    ok = false;
                }
                background->set_ckpt_state(partition, !ok);
            },
            true);
    } catch (...) {
        _log_exc(QStringLiteral("FileIndexStore.ckpt_dispatch.start_thread"));
        background_->set_ckpt_state(partition, true);
    }
}

std::optional<bool> FileIndexStore::ckpt_state(const QString& partition) const
{
    return background_->ckpt_state(partition);
}

void FileIndexStore::_release_mt_conn(const QString& partition)
{
    mt_conns_.remove(partition);
}

bool FileIndexStore::_checkpoint_part(const QString& name, bool truncate)
{
    _release_mt_conn(name);
    return _sqlite_checkpoint_truncate(_db_path(name), truncate);
}

QSet<QString> FileIndexStore::index_files() const
{
    // By file: a database's name does not always spell its partition back.
    QSet<QString> files;
    {
        std::lock_guard guard(lock_);
        for (const RootMeta& m : meta_)
            if (!m.partition.isEmpty())
                files.insert(_db_path(m.partition));
    }
    const QDir dir(file_index_dir());
    for (const QString& f : dir.entryList(QDir::Files))
        if (f.startsWith(QLatin1String("fs_")) && f.endsWith(QLatin1String(".db")))
            files.insert(dir.filePath(f));
    return files;
}

int FileIndexStore::checkpoint_all(bool truncate)
{
    const QSet<QString> files = index_files();
    // A truncating checkpoint cannot finish while the GUI thread's
    // connections hold the log.
    mt_conns_.clear();
    int done = 0;
    for (const QString& db : files)
        if (_sqlite_checkpoint_truncate(db, truncate))
            ++done;
    return done;
}

bool FileIndexStore::checkpoint_all_at_exit(int wait_ms)
{
    const QDeadlineTimer deadline(std::max(0, wait_ms));
    // The user's last edits go in first, within the close's budget; one still
    // waiting then is stopped, and the next start's verification finds what
    // it would have written.
    if (!edits_->wait_idle(deadline))
        _log_note(QStringLiteral("FileIndexStore: the page's last index edits cut short by the end"));
    edits_->stop();
    // Work already stopped ends at its next statement; until then it holds
    // the logs, and a checkpoint would only wait behind it.
    if (!wait_threads(deadline)) {
        _log_note(QStringLiteral("FileIndexStore: index work still running at the end, logs left to the next start"));
        return false;
    }
    const QSet<QString> files = index_files();
    // The GUI thread's connections go first: the checkpoint's connection is
    // then the last, and closing it removes the log and its index file.
    mt_conns_.clear();
    // A file whose last connection closed has no log left to move back: no
    // index, or none written, starts no thread at the end.
    QSet<QString> logged;
    for (const QString& db : files)
        if (QFileInfo::exists(db + QStringLiteral("-wal")))
            logged.insert(db);
    if (logged.isEmpty())
        return true;
    try {
        start_store_thread(
            QStringLiteral("fs_ckpt_end"),
            [logged] {
                for (const QString& db : logged)
                    _sqlite_checkpoint_truncate(db, true);
            },
            true);
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("FileIndexStore.checkpoint_all_at_exit"));
        return false;
    }
    // One held by a reader that does not let go is left to end by itself.
    return wait_threads(deadline);
}

bool FileIndexStore::wait_threads(const QDeadlineTimer& deadline)
{
    std::vector<GuardedThread*> running;
    {
        std::lock_guard guard(threads_mutex_);
        for (const StoreThread& t : threads_)
            running.push_back(t.thread);
    }
    bool all_ended = true;
    for (GuardedThread* t : running)
        all_ended = t->wait(deadline) && all_ended;
    reap_threads(false);
    return all_ended;
}

void FileIndexStore::stop_background_work()
{
    background_->close();
}

} // namespace brindle
