// The directory watcher that serves drives without a working change
// monitor: picking the folders to watch on a thread (the 1,200 shallowest),
// adding them in slices, following folders that appear or vanish, and the
// debounced pass that writes reported changes into the index and refreshes
// the shown result. Index writes here run on the GUI thread, so each one
// waits only a short bound for a worker's write lock; a busy path goes back
// to the pending set for the next pass.
#include "Calendar/core/live_threads.h"
#include "Calendar/core/qt_alive.h"
#include "Calendar/core/safe_slot.h"
#include "Calendar/filesearch/file_search_constants.h"
#include "Calendar/filesearch/file_search_feature.h"
#include "Calendar/filesearch/own_folders.h"
#include "Calendar/search_support/path_policy.h"
#include "search/file_index_store.h"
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
    if (!_fs_watcher)
        return;
    for (const QString& r : roots)
        if (!r.isEmpty() && !_watch_pending_roots.contains(r))
            _watch_pending_roots.append(r);
    if (_qt_alive(_watch_reg_thread) && _watch_reg_thread->isRunning())
        return;
    if (_watch_pending_roots.isEmpty())
        return;
    const QStringList take = _watch_pending_roots;
    _watch_pending_roots.clear();
    auto* thread = new WatchRegisterThread(_file_index.get(), take, &_fs_is_self_path, MAX_WATCH_DIRS, this);
    connect(thread, &WatchRegisterThread::dirs_ready, this,
            safe_slot(QStringLiteral("FileSearchFeature._on_watch_dirs_ready"),
                      [this](const QStringList& dirs) { _on_watch_dirs_ready(dirs); }));
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, this, [this, thread] { _watch_reg_thread_done(thread); });
    _watch_reg_thread = thread;
    start_thread(thread);
}

void FileSearchFeature::_watch_reg_thread_done(QObject* sender)
{
    if (sender == _watch_reg_thread.data())
        _watch_reg_thread = nullptr;
    if (!_watch_pending_roots.isEmpty() && host_.defer)
        host_.defer(0, [this] { _schedule_watch_register({}); }, QStringLiteral("watch_reg_next"));
}

void FileSearchFeature::_stop_watch_registration(int wait_ms)
{
    if (!_qt_alive(_watch_reg_thread))
        return;
    _watch_reg_thread->requestInterruption();
    if (_watch_reg_thread->isRunning() && !_watch_reg_thread->wait(QDeadlineTimer(wait_ms)))
        _watch_reg_thread->setParent(nullptr);  // deletes itself when it ends
}

void FileSearchFeature::_on_watch_dirs_ready(const QStringList& dirs)
{
    if (!_fs_watcher || dirs.isEmpty())
        return;
    const QStringList watched = _fs_watcher->directories();
    const QSet<QString> seen(watched.begin(), watched.end());
    const QSet<QString> pset(_watch_add_pending.begin(), _watch_add_pending.end());
    QStringList cand;
    for (const QString& d : dirs)
        if (!d.isEmpty() && !seen.contains(d) && !pset.contains(d))
            cand.append(d);
    if (cand.isEmpty())
        return;
    const int room = std::max(0, MAX_WATCH_DIRS - int(seen.size()) - int(pset.size()));
    if (room == 0)
        return;
    _watch_add_pending += cand.mid(0, room);
    _process_watch_queue();
}

void FileSearchFeature::_add_watch_dirs(const QStringList& dirs)
{
    if (!_fs_watcher || dirs.isEmpty())
        return;
    const QStringList watched = _fs_watcher->directories();
    const QSet<QString> seen(watched.begin(), watched.end());
    QStringList cand;
    for (const QString& d : dirs)
        if (!d.isEmpty() && !seen.contains(d) && !_watch_add_pending.contains(d) && !cand.contains(d)
            && QFileInfo(d).isDir() && !_fs_is_self_path(d))
            cand.append(d);
    if (cand.isEmpty())
        return;
    const int room = std::max(0, MAX_WATCH_DIRS - int(seen.size()));
    _watch_add_pending += cand.mid(0, room);
    _process_watch_queue();
}

void FileSearchFeature::_remove_watch_dirs(const QStringList& dirs)
{
    if (!_fs_watcher || dirs.isEmpty())
        return;
    const QStringList watched = _fs_watcher->directories();
    const QSet<QString> seen(watched.begin(), watched.end());
    QStringList gone;
    for (const QString& d : dirs)
        if (seen.contains(d))
            gone.append(d);
    if (!gone.isEmpty())
        _fs_watcher->removePaths(gone);
}

void FileSearchFeature::_process_watch_queue()
{
    if (!_fs_watcher || _watch_add_pending.isEmpty())
        return;
    const QStringList slice = _watch_add_pending.mid(0, kWatchSlice);
    _watch_add_pending.remove(0, slice.size());
    _fs_watcher->addPaths(slice);  // refused paths are not retried
    if (!_watch_add_pending.isEmpty() && _watch_timer)
        _watch_timer->start(kWatchSliceGapMs);
}

std::optional<QString> FileSearchFeature::_root_of_path(const QString& path) const
{
    if (!_file_index)
        return std::nullopt;
    const QChar sep = PathPolicy::current().separator();
    for (const QString& entry : _query_roots) {
        std::optional<QString> rp = _file_index->root_path(entry);
        if (!rp || rp->isEmpty())
            continue;
        QString base = *rp;
        while (base.endsWith(sep))
            base.chop(1);
        if (path == base || path.startsWith(base + sep))
            return entry;
    }
    return std::nullopt;
}

void FileSearchFeature::_reset_watch_dirs()
{
    if (_fs_watcher) {
        const QStringList watched = _fs_watcher->directories();
        if (!watched.isEmpty())
            _fs_watcher->removePaths(watched);
    }
    _watch_add_pending.clear();
    _fs_dirty_dirs.clear();
    _fs_dirty_files.clear();
}

void FileSearchFeature::_on_fs_dir_changed(const QString& path)
{
    if (!_file_index || !_fs_usn_monitors.isEmpty() || _fs_is_self_path(path))
        return;
    _fs_dirty_dirs.insert(path);
    if (_fs_refresh_timer)
        _fs_refresh_timer->start();
}

void FileSearchFeature::_on_fs_file_changed(const QString& path)
{
    if (!_file_index || !_fs_usn_monitors.isEmpty() || _fs_is_self_path(path))
        return;
    _fs_dirty_files.insert(path);
    if (_fs_refresh_timer)
        _fs_refresh_timer->start();
}

void FileSearchFeature::_process_fs_changes()
{
    if (!_file_index)
        return;
    QStringList dirs(_fs_dirty_dirs.begin(), _fs_dirty_dirs.end());
    const QStringList files(_fs_dirty_files.begin(), _fs_dirty_files.end());
    _fs_dirty_dirs.clear();
    _fs_dirty_files.clear();
    bool changed = false;
    if (!dirs.isEmpty() || !files.isEmpty())
        set_status(QStringLiteral("检测到文件变化，正在更新索引与结果…"));
    const PathPolicy& policy = PathPolicy::current();
    const int wait = _fs_gui_write_wait_ms;
    // After one write found the index busy the rest of the pass waits for
    // the next one: the window stalls at most one bound per pass.
    bool busy = false;
    for (const QString& path : files) {
        const std::optional<QString> root = _root_of_path(path);
        if (!root)
            continue;
        const QFileInfo info(path);
        if (!info.exists()) {
            const QString parent = policy.parent_of(path);
            if (!dirs.contains(parent))
                dirs.append(parent);
            continue;
        }
        if (busy) {
            _fs_dirty_files.insert(path);
            continue;
        }
        try {
            if (_file_index->update_file_record_bounded(*root, info.fileName(), info.isDir() ? 0 : info.size(),
                                                        double(info.lastModified().toMSecsSinceEpoch()) / 1000.0,
                                                        info.isDir(), policy.parent_of(path), wait))
                changed = true;
            else {
                busy = true;
                _fs_dirty_files.insert(path);  // a worker holds the index: next pass
            }
        } catch (const std::exception&) {
            _log_exc(QStringLiteral("FileSearchFeature._process_fs_changes"));
        }
    }
    const QStringList now = dirs.mid(0, kDirsPerPass);
    QStringList rest = dirs.mid(kDirsPerPass);
    for (const QString& d : now) {
        const std::optional<QString> root = _root_of_path(d);
        if (!root)
            continue;
        if (busy) {
            rest.append(d);
            continue;
        }
        std::optional<DirSyncResult> res;
        try {
            res = _file_index->refresh_dir_bounded(*root, d, wait);
        } catch (...) {
            _log_exc(QStringLiteral("FileSearchFeature._process_fs_changes.refresh_dir_bounded"));
            continue;
        }
        if (!res) {
            busy = true;
            rest.append(d);  // a worker holds the index: next pass
            continue;
        }
        if (res->added || res->removed || res->changed)
            changed = true;
        if (!res->new_dirs.isEmpty())
            _add_watch_dirs(res->new_dirs);
        if (!res->gone_dirs.isEmpty())
            _remove_watch_dirs(res->gone_dirs);
    }
    for (const QString& d : rest)
        _fs_dirty_dirs.insert(d);
    if ((!rest.isEmpty() || !_fs_dirty_files.isEmpty()) && _fs_refresh_timer)
        _fs_refresh_timer->start();
    if (changed)
        _post_fs_refresh();
    if ((!dirs.isEmpty() || !files.isEmpty()) && search_status_label && !_filter_in_flight() && !_filter_pending)
        set_status(QStringLiteral("搜索完成，共 %1 条结果%2").arg(_search_total).arg(_type_filter_hint()));
}

} // namespace brindle
