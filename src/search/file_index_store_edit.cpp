#include "search/file_index_store.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/guarded_thread.h"
#include "Calendar/search_support/file_kinds.h"
#include "Calendar/search_support/path_policy.h"
#include "Calendar/search_support/size_time_text.h"
#include "search/file_index_open_files.h"
#include "search/index_edit_writer.h"
#include "search/index_paths.h"
#include "search/store_background.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <future>

namespace brindle {

namespace file_index_store_edit_detail {

// How often the clear's thread looks whether the store's other work ended.
constexpr int kClearLooksMs = 10;
// How long it waits for connections of other threads to let go of the files.
constexpr int kClearKeptLetGoMs = 3000;

std::function<void()>& before_clearing_hook()
{
    static std::function<void()> hook;
    return hook;
}

// (parent, name) of a normalised path; the name is empty for a drive root.
std::pair<QString, QString> split_parent(const QString& path)
{
    const PathPolicy& policy = PathPolicy::current();
    const QString parent = policy.parent_of(path);
    if (parent.isEmpty() || parent == path)
        return {parent, QString()};
    return {parent, path.mid(policy.join_dir_name(parent, QString()).size())};
}

} // namespace file_index_store_edit_detail

using namespace file_index_store_edit_detail;

void FileIndexStore::update_file_record(const QString& root, const QString& /*path*/, const QString& name, qint64 size,
                                        double mtime, bool is_dir, const QString& dirname)
{
    IndexConn opened = edit_conn(_partition(root));
    SqliteConnection& conn = *opened;
    try {
        const qint64 rid = _ensure_root(conn, root);
        const qint64 did = _dir_id(conn, rid, dirname);
        conn.execute(QStringLiteral("INSERT OR REPLACE INTO files(dir, name, root_id, size, mtime, kind) "
                                    "VALUES(?,?,?,?,?,?)"),
                     {did, name, rid, size, qint64(_ms(mtime)), _classify_kind(name, is_dir)});
        conn.commit();
    } catch (...) {
        rollback_edit(conn);
        throw;
    }
}

qint64 FileIndexStore::root_file_count(SqliteConnection& conn, qint64 root_id)
{
    return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM files WHERE root_id=?"), {root_id})
        .value_or(0)
        .toLongLong();
}

std::optional<qint64> FileIndexStore::stored_root_id(SqliteConnection& conn, const QString& root, bool show_all)
{
    SqliteQuery q = conn.query(QStringLiteral("SELECT id, show_all FROM roots WHERE root=?"), {_key(root)});
    if (q.next() && (q.integer(1) != 0) == show_all)
        return q.integer(0);
    return std::nullopt;
}

void FileIndexStore::refresh_root_count(SqliteConnection& conn, qint64 root_id)
{
    const qint64 n = root_file_count(conn, root_id);
    conn.execute(QStringLiteral("UPDATE roots SET count=?, updated=? WHERE id=?"),
                 {n, double(QDateTime::currentMSecsSinceEpoch()) / 1000.0, root_id});
}

void FileIndexStore::clear()
{
    // Edits of files about to go are moot: those not begun are dropped, the
    // running one ends at its next statement.
    const quint64 edits_before = edits_->drop_pending();
    // The store's own threads hold connections: stopped, they end at their
    // next statement, and then their files can be deleted. The clear's
    // thread waits for them, never the caller.
    interrupt_running_work();
    std::vector<quint64> earlier;
    {
        std::lock_guard guard(threads_mutex_);
        for (const StoreThread& t : threads_)
            earlier.push_back(t.serial);
    }
    {
        std::lock_guard guard(lock_);
        meta_.clear();
        damaged_partitions_.clear(); // every file goes
    }
    // A large database takes a while to delete: that and closing the GUI
    // thread's connections run on a thread of the store's, and every
    // connection opened meanwhile waits for them. The files go, so closing
    // does not fold their logs back first.
    for (const IndexConn& conn : std::as_const(mt_conns_))
        leave_log_to_checkpointer(*conn);
    auto conns = std::make_shared<QHash<QString, IndexConn>>(std::move(mt_conns_));
    mt_conns_.clear();
    auto done = std::make_shared<std::promise<void>>();
    {
        std::lock_guard guard(open_files_->mutex);
        open_files_->clearing = done->get_future().share();
    }
    free_wanted_.wake_all();
    auto remove = [this, earlier, edits_before, conns, done, files = open_files_] {
        while (threads_running(earlier) || !edits_->ended_through(edits_before))
            QThread::msleep(kClearLooksMs);
        if (before_clearing_hook())
            before_clearing_hook()();
        conns->clear();
        // A change monitor's kept connection is none of the store's threads:
        // woken above, it lets go at the end of the batch it may be writing.
        const QDeadlineTimer until(kClearKeptLetGoMs);
        while (any_held(*files) && !until.hasExpired() && !background_->closing())
            QThread::msleep(kClearLooksMs);
        remove_index_files(*files);
        done->set_value();
    };
    try {
        start_store_thread(QStringLiteral("fs_clear"), remove);
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("FileIndexStore.clear"));
        remove();
    }
}

bool FileIndexStore::threads_running(const std::vector<quint64>& among)
{
    // Under the list's lock: a thread still listed has not been reaped.
    std::lock_guard guard(threads_mutex_);
    return std::any_of(threads_.cbegin(), threads_.cend(), [&among](const StoreThread& t) {
        return !t.thread->isFinished() && std::find(among.cbegin(), among.cend(), t.serial) != among.cend();
    });
}

void FileIndexStore::set_before_clearing_hook(std::function<void()> hook)
{
    before_clearing_hook() = std::move(hook);
}

bool FileIndexStore::clearing_files() const
{
    std::lock_guard guard(open_files_->mutex);
    const std::shared_future<void>& clearing = open_files_->clearing;
    return clearing.valid() && clearing.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

void FileIndexStore::interrupt_running_work()
{
    background_->interrupt_running();
}

bool FileIndexStore::has_running_threads()
{
    if (!edits_->idle())
        return true;
    std::lock_guard guard(threads_mutex_);
    return std::any_of(threads_.cbegin(), threads_.cend(),
                       [](const StoreThread& t) { return !t.thread->isFinished(); });
}

bool FileIndexStore::any_held(OpenFiles& files)
{
    std::lock_guard guard(files.mutex);
    return !files.counts.isEmpty();
}

void FileIndexStore::remove_index_files(OpenFiles& files)
{
    const QDir dir(file_index_dir());
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString& name : names) {
        if (!name.startsWith(QLatin1String("fs_")))
            continue;
        QString db;
        for (const char* tail : {".db", ".db-wal", ".db-shm"})
            if (name.endsWith(QLatin1String(tail)))
                db = dir.filePath(name.chopped(int(qstrlen(tail)) - 3));
        if (db.isEmpty())
            continue;
        // Unlinking a database a connection still holds would split it in two.
        if (held_in(files, db)) {
            _log_note(QStringLiteral("FileIndexStore.clear: %1 still open, kept").arg(name));
            continue;
        }
        QFile::remove(dir.filePath(name));
    }
}

std::vector<qint64> FileIndexStore::roots_holding(SqliteConnection& conn, const QString& folded_path)
{
    const PathPolicy& policy = PathPolicy::current();
    SqliteQuery q = conn.query(QStringLiteral("SELECT id, root FROM roots"));
    // A root inside another is held by both: each keeps its own rows.
    std::vector<qint64> found;
    while (q.next())
        if (policy.path_under_nc(folded_path, _key(q.text(1))))
            found.push_back(q.integer(0));
    return found;
}

int FileIndexStore::remove_files_by_paths(const QStringList& paths)
{
    if (paths.isEmpty())
        return 0;
    const PathPolicy& policy = PathPolicy::current();
    QStringList order;
    QHash<QString, QStringList> groups;
    for (const QString& p : paths) {
        const QString normal = index_normal_path(p);
        if (policy.case_fold(normal).isEmpty())
            continue;
        const QString part = _partition(policy.case_fold(normal));
        if (!groups.contains(part))
            order.append(part);
        groups[part].append(normal);
    }
    int total = 0;
    std::exception_ptr first_failure;
    // The first refusal is thrown once every partition had its turn.
    const auto failed = [&](const char* where) {
        _log_exc(QString::fromLatin1(where));
        if (!first_failure)
            first_failure = std::current_exception();
    };
    for (const QString& part : order) {
        IndexConn conn;
        try {
            conn = edit_conn(part);
            conn->execute(QStringLiteral("PRAGMA busy_timeout=30000"));
            // The user waits on this commit: in WAL with synchronous=NORMAL
            // (as every writer) it syncs nothing; the checkpoint dispatched
            // below folds the log back and syncs it.
            leave_log_to_checkpointer(*conn);
        } catch (...) {
            failed("FileIndexStore.remove_files_by_paths.connect");
            continue;
        }
        QStringList refused_roots; // whose removal was rolled back
        int counted = 0;
        try {
            // The write lock is taken before the first read: a transaction
            // that has read cannot wait for another writer (a vacuum, the
            // change monitor) and would fail at once with "database is locked".
            conn->execute(QStringLiteral("BEGIN IMMEDIATE"));
            std::vector<std::pair<qint64, QString>> roots;
            {
                SqliteQuery q = conn->query(QStringLiteral("SELECT id, root FROM roots"));
                while (q.next())
                    roots.emplace_back(q.integer(0), _key(q.text(1)));
            }
            int unit_no = 0;
            for (const auto& [rid, rk] : roots) {
                for (const QString& p : groups.value(part)) {
                    if (!policy.path_under_nc(policy.case_fold(p), rk))
                        continue;
                    const QString savepoint = QStringLiteral("unit%1").arg(++unit_no);
                    int n = 0;
                    try {
                        conn->execute(QStringLiteral("SAVEPOINT ") + savepoint);
                        const auto [parent, name] = split_parent(p);
                        if (!name.isEmpty()) {
                            if (const auto sp = _stored_path(*conn, rid, parent)) {
                                if (auto did = conn->scalar(
                                        QStringLiteral("SELECT id FROM dirs WHERE root_id=? AND path=?"), {rid, *sp})) {
                                    const qint64 c =
                                        conn->scalar(
                                                QStringLiteral(
                                                    "SELECT COUNT(*) FROM files WHERE root_id=? AND dir=? AND name=?"),
                                                {rid, *did, name})
                                            .value_or(0)
                                            .toLongLong();
                                    if (c > 0) {
                                        conn->execute(
                                            QStringLiteral("DELETE FROM files WHERE root_id=? AND dir=? AND name=?"),
                                            {rid, *did, name});
                                        n += int(c);
                                    }
                                }
                            }
                        }
                        if (const auto self = _stored_path(*conn, rid, p))
                            n += int(delete_subtree(*conn, rid, *self).size());
                        conn->execute(QStringLiteral("RELEASE ") + savepoint);
                        counted += n;
                    } catch (...) {
                        failed("FileIndexStore.remove_files_by_paths.per_path");
                        refused_roots.append(rk);
                        try {
                            conn->execute(QStringLiteral("ROLLBACK TO ") + savepoint);
                            conn->execute(QStringLiteral("RELEASE ") + savepoint);
                        } catch (const std::exception&) {
                            _log_exc(QStringLiteral("FileIndexStore.remove_files_by_paths.rollback"));
                        }
                    }
                }
            }
            conn->commit();
            total += counted;
            for (const QString& rk : std::as_const(refused_roots))
                note_write_failure(rk, first_failure, conn.get());
        } catch (...) {
            rollback_edit(*conn);
            failed("FileIndexStore.remove_files_by_paths");
        }
        conn.reset();
        if (total != 0) {
            try {
                ckpt_dispatch(part, true);
            } catch (const std::exception&) {
                _log_exc(QStringLiteral("FileIndexStore.remove_files_by_paths"));
            }
        }
    }
    if (first_failure)
        std::rethrow_exception(first_failure);
    return total;
}

bool FileIndexStore::rename_path(const QString& old_path, const QString& new_path)
{
    const PathPolicy& policy = PathPolicy::current();
    const QString old_normal = index_normal_path(old_path);
    const QString old_folded = policy.case_fold(old_normal);
    const QString new_normal = index_normal_path(new_path);
    if (old_folded.isEmpty() || new_normal.isEmpty())
        return false;
    IndexConn opened;
    try {
        opened = edit_conn(_partition(old_folded));
        SqliteConnection* conn = opened.get();
        const auto [parent, old_name] = split_parent(old_normal);
        const QString new_name = split_parent(new_normal).second;
        bool renamed = false;
        for (const qint64 rid : roots_holding(*conn, old_folded)) {
            const auto sp = _stored_path(*conn, rid, parent);
            if (!sp)
                continue;
            auto did = conn->scalar(QStringLiteral("SELECT id FROM dirs WHERE root_id=? AND path=?"), {rid, *sp});
            if (!did)
                continue;
            const qint64 n =
                conn->scalar(QStringLiteral("SELECT COUNT(*) FROM files WHERE root_id=? AND dir=? AND name=?"),
                             {rid, *did, old_name})
                    .value_or(0)
                    .toLongLong();
            if (n > 0) {
                // The kind follows the name's ending; a folder stays one.
                conn->execute(QStringLiteral("UPDATE files SET name=?, kind=CASE WHEN kind=? THEN kind ELSE ? END "
                                             "WHERE root_id=? AND dir=? AND name=?"),
                              {new_name, KIND_FOLDER, _classify_kind(new_name, false), rid, *did, old_name});
                renamed = true;
            }
        }
        conn->commit();
        return renamed;
    } catch (...) {
        if (opened)
            rollback_edit(*opened);
        _log_exc(QStringLiteral("FileIndexStore.rename_path"));
        throw;
    }
}

bool FileIndexStore::rename_subtree_path(const QString& old_full, const QString& new_full)
{
    const PathPolicy& policy = PathPolicy::current();
    const QString old_folded = policy.case_fold(index_normal_path(old_full));
    const QString new_normal = index_normal_path(new_full);
    if (old_folded.isEmpty() || new_normal.isEmpty())
        return false;
    IndexConn opened;
    try {
        opened = edit_conn(_partition(old_folded));
        SqliteConnection* conn = opened.get();
        bool renamed = false;
        for (const qint64 rid : roots_holding(*conn, old_folded)) {
            const auto old_stored =
                _stored_path(*conn, rid, policy.is_windows() ? old_folded : index_normal_path(old_full));
            if (!old_stored)
                continue;
            conn->execute(QStringLiteral("UPDATE dirs SET path=? WHERE root_id=? AND path=?"),
                          {new_normal, rid, *old_stored});
            std::vector<std::pair<qint64, QString>> rows;
            {
                SqliteQuery q = conn->query(QStringLiteral("SELECT id, path FROM dirs WHERE root_id=?"), {rid});
                while (q.next())
                    rows.emplace_back(q.integer(0), q.text(1));
            }
            for (const auto& [id, path] : rows) {
                if (!policy.path_under_nc(policy.case_fold(path), old_folded))
                    continue;
                conn->execute(QStringLiteral("UPDATE dirs SET path=? WHERE id=?"),
                              {new_normal + path.mid(old_stored->size()), id});
            }
            renamed = true;
        }
        conn->commit();
        return renamed;
    } catch (...) {
        if (opened)
            rollback_edit(*opened);
        _log_exc(QStringLiteral("FileIndexStore.rename_subtree_path"));
        throw;
    }
}

void FileIndexStore::post_rename(const QString& old_path, const QString& new_path, EditDone done)
{
    run_edit("FileIndexStore.post_rename", std::move(done), [this, old_path, new_path](EditOutcome& outcome) {
        // The disk at this edit's turn decides, so that a change the monitor
        // wrote before it stays true: an old name made again keeps its rows
        // and the new one is listed beside it (a folder's contents are the
        // monitor's or the watcher's to walk), and a new name already listed
        // is not listed twice.
        if (on_disk(old_path)) {
            outcome.changed = on_disk(new_path) && list_entry(new_path);
            return;
        }
        const QFileInfo new_info(new_path);
        try {
            outcome.changed = rename_path(old_path, new_path);
            if (new_info.isDir() && !new_info.isSymLink())
                outcome.changed = rename_subtree_path(old_path, new_path) || outcome.changed;
        } catch (const SqliteError& e) {
            if (!e.constraint_failed())
                throw;
            outcome.changed = remove_files_by_paths({old_path}) > 0;
        }
    });
}

void FileIndexStore::post_removal(const QStringList& paths, EditDone done)
{
    run_edit("FileIndexStore.post_removal", std::move(done), [this, paths](EditOutcome& outcome) {
        // One made again since keeps its rows (the monitor may have listed it anew).
        QStringList gone;
        for (const QString& p : paths)
            if (!on_disk(p))
                gone << p;
        outcome.changed = remove_files_by_paths(gone) > 0;
    });
}

bool FileIndexStore::list_entry(const QString& path)
{
    const PathPolicy& policy = PathPolicy::current();
    const QString normal = index_normal_path(path);
    const QString folded = policy.case_fold(normal);
    const auto [parent, name] = split_parent(normal);
    const QFileInfo info(path);
    if (name.isEmpty() || !info.exists())
        return false;
    const bool is_dir = info.isDir() && !info.isSymLink();
    IndexConn opened = edit_conn(_partition(folded));
    SqliteConnection& conn = *opened;
    try {
        bool listed = false;
        for (const qint64 rid : roots_holding(conn, folded)) {
            const qint64 did = _dir_id(conn, rid, _stored_path(conn, rid, parent).value_or(parent));
            conn.execute(QStringLiteral("INSERT OR REPLACE INTO files(dir, name, root_id, size, mtime, kind) "
                                        "VALUES(?,?,?,?,?,?)"),
                         {did, name, rid, is_dir ? 0 : info.size(),
                          qint64(_ms(double(info.lastModified().toMSecsSinceEpoch()) / 1000.0)),
                          _classify_kind(name, is_dir)});
            listed = true;
        }
        conn.commit();
        return listed;
    } catch (...) {
        rollback_edit(conn);
        throw;
    }
}

bool FileIndexStore::on_disk(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace brindle
