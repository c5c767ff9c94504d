// The directory watcher that serves drives without a working change
// monitor: picking the folders to watch on a thread (the 1,200 shallowest),
// adding them in slices, following folders that appear or vanish, and the
// debounced pass that hands reported changes to the index's edit writer and
// refreshes the shown result once they are written.
#include "Calendar/core/live_threads.h"
#include "Calendar/core/qt_alive.h"
#include "Calendar/core/safe_slot.h"
#include "Calendar/filesearch/file_search_constants.h"
#include "Calendar/filesearch/file_search_feature.h"
#include "Calendar/filesearch/index_edit_reply.h"
#include "Calendar/filesearch/own_folders.h"
#include "search/file_index_store.h"
#include "search/nested_roots.h"
#include "search/watch_register_thread.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QTimer>

namespace brindle {

namespace file_search_watch_detail {

constexpr int kWatchSlice = 500;
constexpr int kWatchSliceGapMs = 60;
constexpr int kDirsPerPass = 400;

} // namespace file_search_watch_detail

using namespace file_search_watch_detail;

void FileSearchFeature::_register_watch_dirs(const QString& root)
{
    _schedule_watch_register({root});
}

void FileSearchFeature::_schedule_watch_register(const QStringList& roots)
{
    if (!ui_.fs_watcher)
        return;
    for (const QString& r : roots)
        if (!r.isEmpty() && !watch_pending_roots_.contains(r))
            watch_pending_roots_.append(r);
    if (_qt_alive(watch_reg_thread_) && watch_reg_thread_->isRunning())
        return;
    if (watch_pending_roots_.isEmpty())
        return;
    const QStringList take = watch_pending_roots_;
    watch_pending_roots_.clear();
    auto* thread = new WatchRegisterThread(file_index_.get(), take, &_fs_is_self_path, MAX_WATCH_DIRS, this);
    connect(thread, &WatchRegisterThread::dirs_ready, this,
            safe_slot(QStringLiteral("FileSearchFeature._on_watch_dirs_ready"),
                      [this](const QStringList& dirs) { _on_watch_dirs_ready(dirs); }));
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, this, [this, thread] { _watch_reg_thread_done(thread); });
    watch_reg_thread_ = thread;
    start_thread(thread, QThread::LowPriority);
}

void FileSearchFeature::_watch_reg_thread_done(QObject* sender)
{
    if (sender == watch_reg_thread_.data())
        watch_reg_thread_ = nullptr;
    if (!watch_pending_roots_.isEmpty() && host_.defer)
        host_.defer(
            0, [this] { _schedule_watch_register({}); }, QStringLiteral("watch_reg_next"));
}

void FileSearchFeature::_stop_watch_registration(int wait_ms)
{
    if (!_qt_alive(watch_reg_thread_))
        return;
    watch_reg_thread_->requestInterruption();
    if (watch_reg_thread_->isRunning() && !watch_reg_thread_->wait(QDeadlineTimer(wait_ms))) {
        watch_reg_thread_->setParent(nullptr); // deletes itself when it ends
        _outlive(watch_reg_thread_.data());
    }
}

void FileSearchFeature::_on_watch_dirs_ready(const QStringList& dirs)
{
    if (!ui_.fs_watcher || dirs.isEmpty())
        return;
    const QStringList watched = ui_.fs_watcher->directories();
    const QSet<QString> seen(watched.begin(), watched.end());
    const QSet<QString> pset(watch_add_pending_.begin(), watch_add_pending_.end());
    QStringList cand;
    for (const QString& d : dirs)
        if (!d.isEmpty() && !seen.contains(d) && !pset.contains(d))
            cand.append(d);
    if (cand.isEmpty())
        return;
    const int room = std::max(0, MAX_WATCH_DIRS - int(seen.size()) - int(pset.size()));
    if (room == 0)
        return;
    watch_add_pending_ += cand.mid(0, room);
    _process_watch_queue();
}

void FileSearchFeature::_add_watch_dirs(const QStringList& dirs)
{
    if (!ui_.fs_watcher || dirs.isEmpty())
        return;
    const QStringList watched = ui_.fs_watcher->directories();
    const QSet<QString> seen(watched.begin(), watched.end());
    QStringList cand;
    for (const QString& d : dirs)
        if (!d.isEmpty() && !seen.contains(d) && !watch_add_pending_.contains(d) && !cand.contains(d)
            && QFileInfo(d).isDir() && !_fs_is_self_path(d))
            cand.append(d);
    if (cand.isEmpty())
        return;
    const int room = std::max(0, MAX_WATCH_DIRS - int(seen.size()));
    watch_add_pending_ += cand.mid(0, room);
    _process_watch_queue();
}

void FileSearchFeature::_remove_watch_dirs(const QStringList& dirs)
{
    if (!ui_.fs_watcher || dirs.isEmpty())
        return;
    const QStringList watched = ui_.fs_watcher->directories();
    const QSet<QString> seen(watched.begin(), watched.end());
    QStringList gone;
    for (const QString& d : dirs)
        if (seen.contains(d))
            gone.append(d);
    if (!gone.isEmpty())
        ui_.fs_watcher->removePaths(gone);
}

void FileSearchFeature::_process_watch_queue()
{
    if (!ui_.fs_watcher || watch_add_pending_.isEmpty())
        return;
    const QStringList slice = watch_add_pending_.mid(0, kWatchSlice);
    watch_add_pending_.remove(0, slice.size());
    ui_.fs_watcher->addPaths(slice); // refused paths are not retried
    if (!watch_add_pending_.isEmpty() && ui_.watch_timer)
        ui_.watch_timer->start(kWatchSliceGapMs);
}

QStringList FileSearchFeature::_roots_of_path(const QString& path) const
{
    if (!file_index_)
        return {};
    QStringList known;
    for (const QString& entry : query_roots_)
        if (const std::optional<QString> rp = file_index_->root_path(entry); rp && !rp->isEmpty())
            known.append(entry);
    QStringList out;
    for (int i : NestedRoots(known).holding(path))
        out.append(known[i]);
    return out;
}

void FileSearchFeature::_reset_watch_dirs()
{
    if (ui_.fs_watcher) {
        const QStringList watched = ui_.fs_watcher->directories();
        if (!watched.isEmpty())
            ui_.fs_watcher->removePaths(watched);
    }
    watch_add_pending_.clear();
    fs_dirty_dirs_.clear();
    fs_dirty_files_.clear();
}

void FileSearchFeature::_on_fs_dir_changed(const QString& path)
{
    if (!file_index_ || !fs_usn_monitors_.isEmpty() || _fs_is_self_path(path))
        return;
    fs_dirty_dirs_.insert(path);
    if (ui_.fs_refresh_timer)
        ui_.fs_refresh_timer->start();
}

void FileSearchFeature::_on_fs_file_changed(const QString& path)
{
    if (!file_index_ || !fs_usn_monitors_.isEmpty() || _fs_is_self_path(path))
        return;
    fs_dirty_files_.insert(path);
    if (ui_.fs_refresh_timer)
        ui_.fs_refresh_timer->start();
}

void FileSearchFeature::_process_fs_changes()
{
    if (!file_index_)
        return;
    QStringList dirs(fs_dirty_dirs_.begin(), fs_dirty_dirs_.end());
    const QStringList files(fs_dirty_files_.begin(), fs_dirty_files_.end());
    fs_dirty_dirs_.clear();
    fs_dirty_files_.clear();
    if (!dirs.isEmpty() || !files.isEmpty())
        set_status(QStringLiteral("检测到文件变化，正在更新索引与结果…"));
    // The index takes each change in turn on its edit writer, never on this
    // thread; the pass ends once the last of them has been heard.
    struct Pass {
        int waiting = 0;
        bool changed = false;
    };
    const auto pass = std::make_shared<Pass>();
    const auto heard = [this, pass](const QString& root, const FileIndexStore::EditOutcome& outcome) {
        if (outcome.failure) {
            _fs_watch_write_failed(root, outcome.failure);
        } else {
            pass->changed = pass->changed || outcome.changed;
            if (!outcome.dir.new_dirs.isEmpty())
                _add_watch_dirs(outcome.dir.new_dirs);
            if (!outcome.dir.gone_dirs.isEmpty())
                _remove_watch_dirs(outcome.dir.gone_dirs);
        }
        if (--pass->waiting == 0)
            _fs_changes_written(pass->changed);
    };
    const auto reply = [this, heard](const QString& root) {
        return reply_on(this, QStringLiteral("FileSearchFeature._process_fs_changes"),
                        [heard, root](const FileIndexStore::EditOutcome& outcome) { heard(root, outcome); });
    };
    // Nothing here looks at the disk: the writer reads each file at its turn,
    // and one gone by then is its folder's refresh. Each root holding the
    // path keeps its own row of it.
    for (const QString& path : files)
        for (const QString& root : _roots_of_path(path)) {
            ++pass->waiting;
            file_index_->post_file_record(root, path, reply(root));
        }
    const QStringList now = dirs.mid(0, kDirsPerPass);
    const QStringList rest = dirs.mid(kDirsPerPass);
    for (const QString& d : now)
        for (const QString& root : _roots_of_path(d)) {
            ++pass->waiting;
            file_index_->post_dir_refresh(root, d, reply(root));
        }
    for (const QString& d : rest)
        fs_dirty_dirs_.insert(d);
    if (!rest.isEmpty() && ui_.fs_refresh_timer)
        ui_.fs_refresh_timer->start();
    if (pass->waiting == 0 && (!dirs.isEmpty() || !files.isEmpty()))
        _fs_changes_written(false);
}

void FileSearchFeature::_fs_changes_written(bool changed)
{
    if (changed)
        _post_fs_refresh();
    if (ui_.search_status_label && !_filter_in_flight() && !filter_pending_)
        _fs_say_done(QStringLiteral("搜索完成，共 %1 条结果%2").arg(search_total_).arg(_type_filter_hint())
                     + _fs_still_indexing_note());
}

} // namespace brindle
