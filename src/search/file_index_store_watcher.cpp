// Index writes for the folder watcher, on the calling thread's own
// connection: the page hands them to the store's edit writer (post_*), so
// that the window never waits while a build, a verification or a monitor
// holds the file.
#include "search/file_index_store.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/search_support/path_policy.h"
#include "search/index_edit_writer.h"
#include "search/index_paths.h"
#include "search/store_background.h"
#include "search/trash_folders.h"

#include <QFileInfo>
#include <vector>

namespace brindle {

DirSyncResult FileIndexStore::refresh_dir(const QString& root, const QString& path)
{
    IndexConn opened = edit_conn(_partition(root));
    SqliteConnection& conn = *opened;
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
    } catch (const SqliteError&) {
        rollback_edit(conn);
        throw;
    } catch (...) {
        // The folder could not be listed: nothing written, nothing to tell.
        rollback_edit(conn);
        return DirSyncResult{};
    }
}

IndexConn FileIndexStore::edit_conn(const QString& partition)
{
    IndexConn conn = _connect(_db_path(partition), true);
    // The edit writer's stop ends its wait for the gate, and its statement.
    conn->set_progress_handler(STOP_CHECK_STEPS, [writer = edits_.get()] { return writer->stopping(); });
    return conn;
}

void FileIndexStore::rollback_edit(SqliteConnection& conn)
{
    try {
        conn.rollback();
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("FileIndexStore.rollback_edit"));
    }
}

void FileIndexStore::run_edit(const char* where, EditDone done, const std::function<void(EditOutcome&)>& edit)
{
    // Stopped or cleared while it waited: the files it would write go or
    // stay as the next start's checks find them.
    const bool posted = edits_->post([this, where, done = std::move(done), edit] {
        EditOutcome outcome;
        try {
            edit(outcome);
        } catch (...) {
            if (edits_->stopping())
                return;
            _log_exc(QString::fromLatin1(where));
            outcome.failure = std::current_exception();
        }
        if (done)
            done(outcome);
    });
    if (!posted)
        _log_note(QStringLiteral("%1: the index's edits are stopped, not taken").arg(QString::fromLatin1(where)));
}

void FileIndexStore::post_dir_refresh(const QString& root, const QString& path, EditDone done)
{
    run_edit("FileIndexStore.post_dir_refresh", std::move(done), [this, root, path](EditOutcome& outcome) {
        outcome.dir = refresh_dir(root, path);
        outcome.changed = outcome.dir.added || outcome.dir.removed || outcome.dir.changed;
    });
}

void FileIndexStore::post_file_record(const QString& root, const QString& path, EditDone done)
{
    run_edit("FileIndexStore.post_file_record", std::move(done), [this, root, path](EditOutcome& outcome) {
        // Read at its turn: the file as it stands then, or its folder's
        // listing once it is gone.
        const QFileInfo info(path);
        const QString parent = PathPolicy::current().parent_of(path);
        if (!info.exists()) {
            outcome.dir = refresh_dir(root, parent);
            outcome.changed = outcome.dir.added || outcome.dir.removed || outcome.dir.changed;
            return;
        }
        update_file_record(root, path, info.fileName(), info.isDir() ? 0 : info.size(),
                           double(info.lastModified().toMSecsSinceEpoch()) / 1000.0, info.isDir(), parent);
        outcome.changed = true;
    });
}

bool FileIndexStore::wait_edits(int wait_ms)
{
    return edits_->wait_idle(QDeadlineTimer(std::max(0, wait_ms)));
}

quint64 FileIndexStore::edits_posted() const
{
    return edits_->posted();
}

void FileIndexStore::wait_edits_through(quint64 posted, const std::function<bool()>& stop) const
{
    edits_->wait_through(posted, stop);
}

} // namespace brindle
