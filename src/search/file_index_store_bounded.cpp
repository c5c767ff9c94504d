// Index writes the GUI thread makes for the directory watcher. A build, a
// verification or a monitor may hold the file's write gate for seconds;
// these writes wait a short bound for it and the lock together, instead of
// as long as it takes, and report "busy" so the caller retries on a later pass.
#include "search/file_index_store.h"

#include "Calendar/core/crash_log.h"
#include "search/index_paths.h"
#include "search/trash_folders.h"

#include <sqlite3.h>
#include <vector>

namespace brindle {

namespace file_index_store_bounded_detail {

// Bounds the connection's wait for the gate and the lock for one call and
// puts it back.
class BoundedBusyWait {
public:
    BoundedBusyWait(SqliteConnection& conn, int wait_ms) : conn_(conn)
    {
        conn_.set_write_wait_bound(wait_ms);
        sqlite3_busy_timeout(conn_.handle(), std::max(0, wait_ms));
    }
    ~BoundedBusyWait()
    {
        conn_.set_write_wait_bound(std::nullopt);
        sqlite3_busy_timeout(conn_.handle(), 15000);
    }
    BoundedBusyWait(const BoundedBusyWait&) = delete;
    BoundedBusyWait& operator=(const BoundedBusyWait&) = delete;

private:
    SqliteConnection& conn_;
};

bool bounded_is_busy(const SqliteError& e)
{
    const int primary = e.code() & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// The GUI thread's connection, opened within the bound; null when the
// opening's writes could not get their turn in it.
SqliteConnection* bounded_open(FileIndexStore& store, const QString& partition, int wait_ms)
{
    try {
        return &store._mt_conn(partition, wait_ms);
    } catch (const SqliteError& e) {
        if (bounded_is_busy(e))
            return nullptr;
        throw;
    }
}

void bounded_rollback(SqliteConnection& conn)
{
    try {
        conn.rollback();
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("bounded_rollback"));
    }
}

} // namespace file_index_store_bounded_detail

using namespace file_index_store_bounded_detail;

std::optional<DirSyncResult> FileIndexStore::refresh_dir_bounded(const QString& root, const QString& path, int wait_ms)
{
    SqliteConnection* opened = bounded_open(*this, _partition(root), wait_ms);
    if (!opened)
        return std::nullopt;
    SqliteConnection& conn = *opened;
    BoundedBusyWait bound(conn, wait_ms);
    try {
        const qint64 rid = _ensure_root(conn, root);
        DirChildren children = scan_root_dir(root, path, show_all_of(root));
        // A delete's trash appears beside what the watcher follows; it stays out.
        const TrashFolders trash;
        std::erase_if(children, [&trash](const auto& child) { return trash.holds(index_normal_path(child.first)); });
        // What the index held below a folder a disk was since mounted on goes.
        QStringList hidden;
        for (const auto& [full, e] : children)
            if (e.other_fs && holds_below(conn, rid, full))
                hidden += delete_below(conn, rid, full);
        DirSyncResult result = sync_dir(conn, rid, path, children, dir_sig(children));
        result.gone_dirs += hidden;
        return result;
    } catch (const SqliteError& e) {
        bounded_rollback(conn);
        if (bounded_is_busy(e))
            return std::nullopt;
        throw;
    } catch (...) {
        // The folder could not be listed: nothing written, nothing to tell.
        bounded_rollback(conn);
        return DirSyncResult{};
    }
}

bool FileIndexStore::update_file_record_bounded(const QString& root, const QString& name, qint64 size, double mtime,
                                                bool is_dir, const QString& dirname, int wait_ms)
{
    SqliteConnection* conn = bounded_open(*this, _partition(root), wait_ms);
    if (!conn)
        return false;
    BoundedBusyWait bound(*conn, wait_ms);
    try {
        update_file_record(root, QString(), name, size, mtime, is_dir, dirname);
        return true;
    } catch (const SqliteError& e) {
        if (bounded_is_busy(e))
            return false;
        throw;
    }
}

} // namespace brindle
