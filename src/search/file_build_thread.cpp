#include "search/file_build_thread.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/search_support/path_policy.h"
#include "Calendar/search_support/volume_error.h"
#include "search/build_dir_totals.h"
#include "search/build_follow.h"
#include "search/walk_row_batches.h"
#include "search/file_index_store.h"
#include "search/index_failure_text.h"
#include "search/index_paths.h"
#include "search/nested_roots.h"
#include "search/retired_monitors.h"
#include "search/store_background.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <map>

namespace brindle {

struct FileBuildThread::RootBuilder {
    IndexConn conn;
    qint64 rid = 0;
    QString root;
    std::unique_ptr<DirIdCache> dir_cache;
    std::unique_ptr<BuildDirTotals> dir_totals;
    std::vector<FileResultRow> batch;
    double last_partial = 0.0;
};

namespace file_build_thread_detail {

double now_s()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

QString drive_group(const QString& root)
{
    const PathPolicy& policy = PathPolicy::current();
    if (policy.is_windows())
        return root.left(1).toUpper() + QLatin1Char(':');
    const QString drive = policy.drive_of(index_normal_path(root));
    return drive.isEmpty() ? QStringLiteral("root") : drive;
}

// The comparison form of a drive's root folder.
QString drive_root_key(const QString& drive)
{
    const PathPolicy& policy = PathPolicy::current();
    return policy.case_fold(policy.is_windows() ? drive + QLatin1Char('\\') : drive);
}

} // namespace file_build_thread_detail

using namespace file_build_thread_detail;

FileBuildThread::FileBuildThread(FileIndexStore* store, QStringList roots, const QStringList& excluded,
                                 const QStringList& includes, bool show_all, bool rebuild, QObject* parent)
    : GuardedThread(parent), store_(store), roots_(std::move(roots)), filter_(excluded, includes), show_all_(show_all),
      rebuild_(rebuild)
{
    mft_source_ = [](const QString& drive, const QStringList& roots) -> MftPull {
        auto it = std::make_shared<MftVolumeIterator>(_iter_mft_volume(drive, roots));
        return [it] { return it->next(); };
    };
}

bool FileBuildThread::_accept(const PathFilter& filter, const QString& full, const QString& name, bool is_dir,
                              quint32 attrs, bool show_all)
{
    if (!show_all && (name.startsWith(QLatin1Char('.')) || (attrs & 0x2)))
        return false;
    if (is_dir)
        return filter.descend(index_root_key(full));
    return filter.searchable(index_root_key(PathPolicy::current().parent_of(index_normal_path(full))));
}

bool FileBuildThread::accept_entry(const QString& full, const QString& dir, const QString& name, bool is_dir,
                                   quint32 attrs)
{
    if (is_dir || (!show_all_ && (name.startsWith(QLatin1Char('.')) || (attrs & 0x2))))
        return _accept(filter_, full, name, is_dir, attrs, show_all_);
    // Files come grouped by folder: decide each folder once.
    if (dir != last_parent_) {
        last_parent_ = dir;
        last_parent_searchable_ =
            filter_.searchable(index_root_key(PathPolicy::current().parent_of(index_normal_path(full))));
    }
    return last_parent_searchable_;
}

void FileBuildThread::count_entries(qint64 n)
{
    for (qint64 step = counter_ / PROGRESS_STEP + 1; step <= (counter_ + n) / PROGRESS_STEP; ++step)
        emit progress(step * PROGRESS_STEP);
    counter_ += n;
}

void FileBuildThread::flush_one(RootBuilder& b, const QString& dir, const QString& name, qint64 size, double mtime,
                                bool is_dir)
{
    // The writer reads no full path: the row leaves it empty.
    b.batch.push_back({name, dir, size, mtime, is_dir, {}});
    if (int(b.batch.size()) < FileIndexStore::BUILD_BATCH)
        return;
    write_batch(b);
    b.batch.clear();
}

void FileBuildThread::write_batch(RootBuilder& b)
{
    FileIndexStore::insert_batch(*b.conn, b.root, show_all_, b.batch, b.dir_cache.get(), b.dir_totals.get());
    commit_batch(b);
}

void FileBuildThread::commit_batch(RootBuilder& b)
{
    // A batch that did not stay ends the run: the root would lack its rows.
    b.conn->commit();
    b.conn->execute(QStringLiteral("BEGIN"));
    const double now = now_s();
    if (now - b.last_partial >= 1.0) {
        b.last_partial = now;
        emit partial_ready(b.root);
    }
}

void FileBuildThread::abandon()
{
    abandoned_.store(true);
    cancelled_.store(true);
}

void FileBuildThread::drop_abandoned(std::vector<RootBuilder>& builders)
{
    for (RootBuilder& b : builders) {
        if (!b.conn)
            continue;
        // Folding the log back would copy every page the build wrote.
        FileIndexStore::leave_log_to_checkpointer(*b.conn);
        b.conn.reset();
    }
}

std::shared_ptr<BuildFollow> FileBuildThread::follow_of(const QString& root) const
{
    return follow_.value(index_root_key(root));
}

std::optional<QString> FileBuildThread::follow_committed(const QString& root)
{
    const std::shared_ptr<BuildFollow> follow = follow_of(root);
    if (!follow)
        return std::nullopt;
    committed_.insert(index_root_key(root));
    return follow->committed(index_root_key(root), [this] { return abandoned_.load() || cancelled_.load(); });
}

void FileBuildThread::work()
{
    // A root not committed, however the run ends, keeps no changes waiting.
    struct DropUncommitted {
        FileBuildThread& build;
        ~DropUncommitted()
        {
            for (auto it = build.follow_.cbegin(); it != build.follow_.cend(); ++it)
                if (!build.committed_.contains(it.key()))
                    it.value()->dropped(it.key());
        }
    } drop_uncommitted{*this};
    // A stopped monitor's last batch lands before the rows it touches go.
    if (prior_writers_ && !prior_writers_->wait_retired([this] { return cancelled_.load() || abandoned_.load(); }))
        return;
    std::vector<std::pair<QString, QStringList>> groups;
    for (const QString& root : roots_) {
        if (cancelled_.load())
            break;
        if (!filter_.descend(index_root_key(root)))
            continue;
        const QString drive = drive_group(root);
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == drive; });
        if (it == groups.end())
            groups.push_back({drive, {root}});
        else
            it->second.append(root);
    }
    for (const auto& [drive, group_roots] : groups) {
        if (cancelled_.load())
            return;
        build_group(drive, group_roots);
    }
}

void FileBuildThread::build_group(const QString& drive, const QStringList& group_roots)
{
    QElapsedTimer clock;
    clock.start();
    std::vector<RootBuilder> builders;
    std::map<QString, std::size_t> by_key;
    const QString drive_key = drive_root_key(drive);
    bool use_mft = false;
    QStringList normal_roots;
    for (const QString& root : group_roots) {
        normal_roots.append(index_normal_path(root));
        use_mft = use_mft || FileIndexStore::_key(root) == drive_key;
    }
    for (const QString& root : group_roots)
        store_->begin_afresh(root, group_roots);
    try {
        for (const QString& root : group_roots) {
            RootBuilder b;
            b.conn = store_->write_conn(root);
            b.conn->set_progress_handler(STOP_CHECK_STEPS, [this] { return abandoned_.load(); });
            b.root = root;
            b.dir_totals = std::make_unique<BuildDirTotals>(*b.conn);
            // The walk gives rows in the unique index's order; the master file table does not.
            b.rid = FileIndexStore::prepare_root_build(*b.conn, root, show_all_, !use_mft,
                                                       [this, &root] { store_->note_rows_dropped(root); });
            builders.push_back(std::move(b));
            RootBuilder& added = builders.back();
            added.conn->execute(QStringLiteral("PRAGMA temp_store=FILE"));
            // A larger page cache while the rows stream in keeps the name
            // index's upkeep in memory; finalising puts it back to 2 MB.
            added.conn->execute(QStringLiteral("PRAGMA cache_size=-32768"));
            added.conn->execute(QStringLiteral("BEGIN"));
            added.dir_cache = std::make_unique<DirIdCache>(FileIndexStore::DIR_CACHE_CAP);
            by_key[FileIndexStore::_key(root)] = builders.size() - 1;
        }
        bool walked_needed = !use_mft;
        if (use_mft) {
            try {
                MftPull pull = mft_source_(drive, normal_roots);
                // The table gives an entry to its innermost root; a root
                // holding another holds the entry too, as its walk would.
                const NestedRoots nested(group_roots);
                bool any_nested = false;
                for (int i = 0; i < group_roots.size(); ++i)
                    any_nested = any_nested || !nested.inside(i).isEmpty();
                while (std::optional<MftEntry> e = pull()) {
                    if (cancelled_.load())
                        break;
                    auto b = by_key.find(e->root_key);
                    if (b == by_key.end())
                        continue;
                    const QString dir = PathPolicy::current().parent_of(e->path);
                    if (!accept_entry(e->path, dir, e->name, e->is_dir, e->attrs))
                        continue;
                    if (any_nested) {
                        for (int i : nested.holding(e->path))
                            flush_one(builders[std::size_t(i)], dir, e->name, qint64(e->size), e->mtime, e->is_dir);
                    } else {
                        flush_one(builders[b->second], dir, e->name, qint64(e->size), e->mtime, e->is_dir);
                    }
                    count_entries(1);
                }
            } catch (const VolumeError&) {
                walked_needed = true; // no readable table on this volume: walk the drive instead
            } catch (...) {
                _log_exc(QStringLiteral("FileBuildThread.build_group"));
                walked_needed = true;
            }
        }
        if (walked_needed) {
            for (RootBuilder& b : builders) {
                // Rows come ready in full batches: this thread only writes.
                WalkFeed::FolderProbe watch;
                if (const std::shared_ptr<BuildFollow> follow = follow_of(b.root))
                    watch = [follow](const QString& folder) { follow->watch_folder(folder); };
                WalkRowBatches walk(
                    b.root, filter_, &cancelled_, std::size_t(FileIndexStore::BUILD_BATCH),
                    [this](const WalkEntry& e) { return accept_entry(e.full, e.dir, e.name, e.is_dir, e.attrs); },
                    std::move(watch));
                WalkRowBatches::Batch batch;
                while (!cancelled_.load() && walk.next(batch)) {
                    if (b.batch.empty() && int(batch.rows.size()) == FileIndexStore::BUILD_BATCH) {
                        FileIndexStore::write_prepared(*b.conn, b.root, show_all_, batch.prepared, b.dir_cache.get(),
                                                       b.dir_totals.get());
                        commit_batch(b);
                    } else {
                        // The last rows, or rows after a table read that broke off.
                        for (const FileResultRow& r : batch.rows)
                            flush_one(b, r.dirname, r.name, r.size, r.mtime, r.is_dir);
                    }
                    count_entries(qint64(batch.rows.size()));
                }
            }
        }
    } catch (...) {
        if (abandoned_.load()) {
            drop_abandoned(builders);
            return;
        }
        // The run ends here, but the prepared roots get their indexes back.
        const std::exception_ptr error = std::current_exception();
        _log_exc(QStringLiteral("_FileBuildThread.run"));
        for (RootBuilder& b : builders) {
            try {
                b.conn->rollback();
            } catch (const std::exception&) {
                _log_exc(QStringLiteral("_FileBuildThread.run.rollback"));
            }
            FileIndexStore::finalize_root_build(*b.conn, b.rid, false, nullptr, &abandoned_);
            if (abandoned_.load())
                FileIndexStore::leave_log_to_checkpointer(*b.conn);
            b.conn.reset();
        }
        cancelled_.store(true);
        for (const QString& root : group_roots)
            store_->note_build_failure(root, error);
        emit build_failed(index_failure_cause(error));
        return;
    }
    for (RootBuilder& b : builders) {
        if (abandoned_.load()) {
            drop_abandoned(builders);
            return;
        }
        std::exception_ptr failure;
        try {
            if (!b.batch.empty())
                FileIndexStore::insert_batch(*b.conn, b.root, show_all_, b.batch, b.dir_cache.get(),
                                             b.dir_totals.get());
        } catch (...) {
            failure = std::current_exception();
            _log_exc(QStringLiteral("_FileBuildThread.run.finalize"));
        }
        // Folding the log back here would delay the announcement by the copy
        // of every page the build wrote; the page checkpoints the partition
        // once the root is announced.
        if (!cancelled_.load())
            FileIndexStore::leave_log_to_checkpointer(*b.conn);
        // Finalising also when the last batch failed gives the partition its
        // unique index back; such a root is not marked ready.
        std::exception_ptr step_failure;
        const qint64 count =
            FileIndexStore::finalize_root_build(*b.conn, b.rid, !failure && !cancelled_.load(),
                                                failure ? nullptr : b.dir_totals.get(), &abandoned_, &step_failure);
        if (abandoned_.load()) {
            drop_abandoned(builders);
            return;
        }
        b.conn.reset();
        if (cancelled_.load())
            continue;
        if (!failure)
            failure = step_failure;
        if (failure) {
            // Never announced as finished: the next search builds it again.
            store_->note_build_failure(b.root, failure);
            emit build_failed(index_failure_cause(failure));
            continue;
        }
        if (const std::optional<QString> refused = follow_committed(b.root)) {
            // The changes made during the build are not all in: built again next time.
            emit build_failed(*refused);
            continue;
        }
        emit root_finished(b.root, count, clock.nsecsElapsed() / 1e9);
        store_->vacuum_partition_async(b.root);
    }
}

} // namespace brindle

#include "moc_file_build_thread.cpp"
