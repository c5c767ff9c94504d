#include "search/index_verify_thread.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/live_threads.h"
#include "search/file_index_store.h"
#include "search/index_failure_text.h"
#include "platform/fs_name_codec.h"
#include "platform/long_path_dir.h"
#include "search/index_paths.h"
#include "search/verify_connection.h"

#include <unistd.h>

namespace brindle {

namespace index_verify_thread_detail {

// Whatever its name's bytes or its path's length.
bool is_folder(const QString& path)
{
    const int fd = open_dir_any_length(fs_encode(path));
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace index_verify_thread_detail

using namespace index_verify_thread_detail;

IndexVerifyThread::IndexVerifyThread(FileIndexStore* store) : store_(store) { }

IndexVerifyThread::~IndexVerifyThread()
{
    stop();
    wait();
}

void IndexVerifyThread::submit(FileIndexStore* store, const QStringList& roots, const QStringList& excluded,
                               const QStringList& includes, bool show_all)
{
    {
        std::lock_guard lock(mutex_);
        store_ = store;
        job_ = Job{roots, excluded, includes, show_all};
        cancelled_.store(false);
    }
    cv_.notify_one();
    if (!isRunning())
        start_thread(this, QThread::LowPriority);
}

bool IndexVerifyThread::in_flight() const
{
    std::lock_guard lock(mutex_);
    return job_.has_value() || job_running_;
}

void IndexVerifyThread::stop(int wait_ms)
{
    try {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            cancelled_.store(true);
        }
        cv_.notify_all();
        if (isRunning())
            wait(QDeadlineTimer(wait_ms));
    } catch (...) {
        _log_exc(QStringLiteral("IndexVerifyThread.stop"));
    }
}

void IndexVerifyThread::work()
{
    while (true) {
        Job job;
        FileIndexStore* store = nullptr;
        {
            std::unique_lock lock(mutex_);
            // A job and the stop are both told under the lock: no poll.
            cv_.wait(lock, [this] { return job_.has_value() || stopping_; });
            if (stopping_)
                return;
            job = std::move(*job_);
            job_.reset();
            store = store_;
            job_running_ = true;
        }
        try {
            run_one(store, job);
        } catch (...) {
            _log_exc(QStringLiteral("IndexVerifyThread.run_one"));
        }
        std::lock_guard lock(mutex_);
        job_running_ = false;
    }
}

std::pair<DirChildren, std::vector<ChainedFolder>> IndexVerifyThread::_children_of(const ChainedFolder& d,
                                                                                   const RootBounds& bounds) const
{
    const bool searchable = filter_.searchable(index_root_key(d.path));
    DirChildren accepted;
    std::vector<ChainedFolder> subdirs;
    for (auto& [full, e] : FileIndexStore::scan_dir(d.path, show_all_, bounds, *d.chain)) {
        if (e.is_dir) {
            if (filter_.descend(index_root_key(full))) {
                if (!e.other_fs)
                    subdirs.push_back(RootBounds::below(d, full, e.dev, e.ino));
                accepted.emplace_back(full, e);
            }
        } else if (searchable) {
            accepted.emplace_back(full, e);
        }
    }
    return {std::move(accepted), std::move(subdirs)};
}

void IndexVerifyThread::run_one(FileIndexStore* store, const Job& job)
{
    filter_ = PathFilter(job.excluded, job.includes);
    show_all_ = job.show_all;
    int added = 0, removed = 0, changed = 0, scanned = 0;
    for (const QString& root : job.roots) {
        if (cancelled_.load())
            break;
        if (!is_folder(root)) {
            emit root_not_walked(index_root_key(root));
            continue;
        }
        const quint64 build = store->build_of(root);
        std::optional<VerifyConnection> conn;
        try {
            conn.emplace(store, root, job.show_all, [this] { return cancelled_.load(); });
            const RootBounds bounds(root);
            std::vector<ChainedFolder> stack;
            if (std::shared_ptr<const WalkChain> top = bounds.chain_to(root))
                stack.push_back({index_normal_path(root), std::move(top)});
            while (!stack.empty() && !cancelled_.load()) {
                // The fixes go in many short turns: another writer waiting
                // goes between two folders, and the folder's listing is read
                // holding none of the writer's changes for long.
                conn->let_writers_in();
                conn->let_readers_in();
                const ChainedFolder folder = std::move(stack.back());
                stack.pop_back();
                const QString& d = folder.path;
                auto [accepted, subdirs] = _children_of(folder, bounds);
                conn->let_writers_in();
                if (accepted.empty() && !is_folder(d)) {
                    if (!FileIndexStore::delete_subtree(conn->write(), conn->root_id(), d).isEmpty())
                        ++removed;
                    continue;
                }
                // Looked at whatever the folder's signature says: the index may
                // hold a disk mounted there since, or one an earlier walk entered.
                for (const auto& [full, e] : accepted)
                    if (e.other_fs && FileIndexStore::holds_below(conn->read(), conn->root_id(), full)
                        && !FileIndexStore::delete_below(conn->write(), conn->root_id(), full).isEmpty())
                        ++removed;
                const QString sig = FileIndexStore::dir_sig(accepted);
                ++scanned;
                const auto stored = conn->read().scalar(
                    QStringLiteral("SELECT sig FROM dirs WHERE root_id=? AND path=?"), {conn->root_id(), d});
                if (stored && !stored->isNull() && stored->toString() == sig)
                    continue;
                const DirSyncResult r =
                    FileIndexStore::sync_dir(conn->write(), conn->root_id(), d, accepted, sig, scanned % 500 == 0);
                added += r.added;
                removed += r.removed;
                changed += r.changed;
                stack.insert(stack.end(), std::make_move_iterator(subdirs.begin()),
                             std::make_move_iterator(subdirs.end()));
            }
            if (conn->writing()) {
                // Counted outside the turn: only the count's record is a write.
                conn->write().commit();
                FileIndexStore::refresh_root_count(conn->write(), conn->root_id());
                conn->write().commit();
            }
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            if (!cancelled_.load())
                _log_exc(QStringLiteral("IndexVerifyThread.run_one.sync"));
            SqliteConnection* writer = nullptr;
            if (conn && conn->writing()) {
                writer = &conn->write();
                try {
                    conn->rollback();
                } catch (const std::exception&) {
                    _log_exc(QStringLiteral("IndexVerifyThread.run_one.rollback"));
                }
            }
            // Stopped, it refused nothing: what it fixed so far stays.
            if (!cancelled_.load()) {
                store->note_write_failure(root, error, writer);
                emit write_failed(index_root_key(root), index_failure_cause(error), build);
            }
        }
        conn.reset();
        if (cancelled_.load())
            break;
        try {
            store->checkpoint_partition_bg(root);
        } catch (const std::exception&) {
            _log_exc(QStringLiteral("IndexVerifyThread.run_one.checkpoint_partition_bg"));
        }
    }
    if (!cancelled_.load())
        emit verify_finished(added, removed, changed, scanned);
}

} // namespace brindle

#include "moc_index_verify_thread.cpp"
