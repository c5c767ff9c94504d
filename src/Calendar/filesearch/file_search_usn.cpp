// The page's side of the per-drive change monitors: starting one per drive,
// stopping them all, queueing what they report and applying the queue to
// the shown rows 200 ms after the last batch. A monitor that fails hands
// its drive's roots to the directory watcher and leaves a line in crash.log.
#include "Calendar/core/crash_log.h"
#include "Calendar/core/exit_budget.h"
#include "Calendar/core/qt_alive.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/core/safe_slot.h"
#include "Calendar/filesearch/file_search_feature.h"
#include "Calendar/filesearch/own_folders.h"
#include "Calendar/filesearch/query_roots_box.h"
#include "Calendar/filesearch/result_table.h"
#include "Calendar/filesearch/search_folder_lists.h"
#include "Calendar/search_support/path_policy.h"
#include "search/file_build_thread.h"
#include "search/fs_usn_monitor_thread.h"
#include "search/index_paths.h"

#include <QHeaderView>
#include <QLabel>
#include <QTimer>

#include <utility>

namespace brindle {

namespace file_search_usn_detail {

// Beyond this many queued records one refresh pass replaces the row edits.
constexpr int kUsnQueueCap = 1500;

} // namespace file_search_usn_detail

using namespace file_search_usn_detail;

void FileSearchFeature::_publish_query_roots()
{
    if (!roots_box_)
        roots_box_ = std::make_shared<QueryRootsBox>();
    roots_box_->set(query_roots_);
    // The monitors sleep until something happens: this is such a thing.
    for (const QPointer<FsUsnMonitorThread>& m : std::as_const(fs_usn_monitors_))
        if (_qt_alive(m))
            m->roots_changed();
}

bool FileSearchFeature::_fs_start_usn_monitor_for(const QString& root)
{
    const QString drive = _fs_drive_of(root);
    if (fs_usn_monitors_.contains(drive))
        return true;
    // A drive that does not answer in time gets its monitor, whose own
    // thread then waits on it.
    if (!folder_looks_->is_folder(PathPolicy::current().drive_root(drive), true))
        return false;
    try {
        _publish_query_roots();
        std::shared_ptr<QueryRootsBox> box = roots_box_;
        auto* monitor = new FsUsnMonitorThread(
            drive, file_index_.get(), [box] { return box->get(); }, _fs_excluded_all(settings_.excluded_dirs),
            settings_.include_dirs, settings_.show_all_files, this);
        monitor->set_inotify_allowed(fs_inotify_allowed_);
        connect(monitor, &FsUsnMonitorThread::usn_results, this,
                safe_slot(QStringLiteral("FileSearchFeature._on_usn_results"),
                          [this](const UsnChangeBatch& batch) { _on_usn_results(batch); }));
        connect(monitor, &FsUsnMonitorThread::usn_bulk, this,
                safe_slot(QStringLiteral("FileSearchFeature._on_usn_bulk"), [this] { _on_usn_bulk(); }));
        connect(monitor, &FsUsnMonitorThread::write_failed, this,
                safe_slot(QStringLiteral("FileSearchFeature._on_index_write_failed"),
                          [this](const QString& root, const QString& cause, quint64 build) {
                              _on_index_write_failed(root, cause, build);
                          }));
        connect(monitor, &FsUsnMonitorThread::usn_failed, this,
                safe_slot(QStringLiteral("FileSearchFeature._on_usn_failed"),
                          [this, drive](const QString& msg) { _on_usn_failed(msg, drive); }));
        connect(monitor, &QThread::finished, monitor, &QObject::deleteLater);
        fs_retired_writers_->track(monitor);
        fs_usn_monitors_.insert(drive, monitor);
        start_thread(monitor, QThread::LowPriority);
        return true;
    } catch (...) {
        fs_usn_monitors_.remove(drive);
        _log_exc(QStringLiteral("fs_start_usn_monitor"));
        return false;
    }
}

void FileSearchFeature::_fs_follow_from_walk(FileBuildThread* build, const QStringList& roots)
{
    // Without inotify the folder watcher follows the roots from the build's end.
    if (!fs_inotify_allowed_)
        return;
    QHash<QString, std::shared_ptr<BuildFollow>> follow;
    for (const QString& root : roots) {
        if (!_fs_start_usn_monitor_for(root))
            continue;
        const QPointer<FsUsnMonitorThread> monitor = fs_usn_monitors_.value(_fs_drive_of(root));
        if (!_qt_alive(monitor))
            continue;
        const QString key = index_root_key(root);
        monitor->build_follow()->begin(key);
        follow.insert(key, monitor->build_follow());
    }
    build->set_follow(std::move(follow));
}

void FileSearchFeature::_fs_retire_usn_monitors()
{
    const auto monitors = fs_usn_monitors_;
    fs_usn_monitors_.clear();
    fs_retired_monitors_.removeAll(nullptr);
    for (const QPointer<FsUsnMonitorThread>& m : monitors) {
        if (!_qt_alive(m))
            continue;
        m->cancel();
        fs_retired_writers_->retire(m.data());
        fs_retired_monitors_.append(m);
    }
}

void FileSearchFeature::_fs_stop_usn_monitors()
{
    _fs_retire_usn_monitors();
    const auto monitors = std::exchange(fs_retired_monitors_, {});
    for (const QPointer<FsUsnMonitorThread>& m : monitors) {
        try {
            if (!_qt_alive(m))
                continue;
            if (m->isRunning() && !m->wait(QDeadlineTimer(_exit_capped_ms(3000)))) {
                // It deletes itself when it ends; it must not die with its parent first.
                m->setParent(nullptr);
                _outlive(m.data());
            }
        } catch (const std::exception&) {
            _log_exc(QStringLiteral("FileSearchFeature._fs_stop_usn_monitors"));
        }
    }
}

void FileSearchFeature::_on_usn_results(const UsnChangeBatch& batch)
{
    if (batch.empty())
        return;
    // A parked page gathers nothing: the index holds the changes and the
    // resume searches it again.
    if (fs_parked_)
        return;
    for (const UsnChangeRecord& r : batch) {
        if (r.kind == QLatin1String("rescan")) {
            fs_pending_usn_.clear();
            _post_fs_refresh();
            return;
        }
    }
    fs_pending_usn_.insert(fs_pending_usn_.end(), batch.begin(), batch.end());
    if (int(fs_pending_usn_.size()) > kUsnQueueCap) {
        fs_pending_usn_.clear();
        _post_fs_refresh();
        return;
    }
    if (ui_.fs_usn_apply_timer)
        ui_.fs_usn_apply_timer->start();
}

void FileSearchFeature::_on_usn_bulk()
{
    fs_pending_usn_.clear();
    if (fs_parked_)
        return;
    _post_fs_refresh();
}

void FileSearchFeature::_on_usn_failed(const QString& msg, const std::optional<QString>& dl, QObject* sender)
{
    append_crash_log(QStringLiteral("\n[USN fallback] %1\n").arg(msg));
    std::optional<QString> drive = dl;
    if (!drive && sender) {
        for (auto it = fs_usn_monitors_.cbegin(); it != fs_usn_monitors_.cend(); ++it)
            if (it.value().data() == sender) {
                drive = it.key();
                break;
            }
    }
    if (!drive)
        return;
    const QPointer<FsUsnMonitorThread> monitor = fs_usn_monitors_.take(*drive);
    try {
        if (_qt_alive(monitor) && monitor->isRunning()) {
            monitor->cancel();
            // Told to stop as any other: the next build and the page's end
            // wait for it, whose last steps still go through the store.
            fs_retired_writers_->retire(monitor.data());
            fs_retired_monitors_.append(monitor);
        }
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("FileSearchFeature._on_usn_failed"));
    }
    const QStringList roots = query_roots_;
    for (const QString& root : roots)
        if (_fs_drive_of(root) == *drive)
            _register_watch_dirs(root);
}

void FileSearchFeature::_fs_apply_usn_partial()
{
    if (fs_pending_usn_.empty())
        return;
    // Rows change under neither a pass nor a name being typed, nor before
    // the pass the editor held back.
    if (_filter_in_flight() || _fs_editing_name() || pass_after_edit_) {
        if (ui_.fs_usn_apply_timer)
            ui_.fs_usn_apply_timer->start();
        return;
    }
    if (query_roots_.isEmpty())
        return;
    bool shown = true;
    try {
        shown = !host_.page_shown || host_.page_shown();
    } catch (...) {
        _log_exc(QStringLiteral("FileSearchFeature._fs_apply_usn_partial"));
        shown = true;
    }
    if (!shown || fs_parked_)
        return;
    UsnChangeBatch queue;
    queue.swap(fs_pending_usn_);

    // The last record of a path wins, applied where the path first appeared,
    // with what all of them did to the index.
    QHash<QString, UsnChangeRecord> latest;
    QStringList order;
    const auto [ended_before, begun_before] = filter_commits_before_;
    for (UsnChangeRecord& r : queue) {
        if (r.full.isEmpty())
            continue;
        if (r.stamp != 0 && r.stamp <= begun_before && ended_before == begun_before)
            continue; // on disk before the last query read: its rows hold it
        // Committed while the query read: its rows may or may not hold it.
        if (r.stamp != 0 && r.stamp <= filter_commits_after_) {
            _post_fs_refresh();
            return;
        }
        const QString key = _fs_path_key(r.full);
        const auto seen = latest.find(key);
        if (seen == latest.end()) {
            order.append(key);
            latest.insert(key, std::move(r));
        } else {
            *seen = LiveRowPlan::merged(*seen, r);
        }
    }

    std::vector<UsnChangeRecord> records;
    records.reserve(std::size_t(order.size()));
    for (const QString& key : order)
        records.push_back(latest.take(key));
    // The monitor wrote the changes into the index before it reported them.
    const std::optional<LiveRowPlan::Edits> edits = _fs_plan_live_rows(records);
    if (!edits) {
        _post_fs_refresh();
        return;
    }
    ResultTable* table = ui_.file_result_table;
    const bool froze = table && !table->updates_frozen();
    if (froze) {
        _fs_capture_selection();
        _fs_table_freeze();
    }
    try {
        const bool changed = _fs_apply_live_edits(records, *edits);
        int sort_col = 0;
        if (table)
            sort_col = table->horizontalHeader()->sortIndicatorSection();
        if (changed || (!edits->refreshed.empty() && (sort_col == 2 || sort_col == 3)))
            _apply_result_sort();
    } catch (...) {
        if (froze)
            _fs_table_thaw();
        throw;
    }
    if (froze)
        _fs_table_thaw();
    _fs_say_done(QStringLiteral("已实时更新索引（共 %1 条结果%2）").arg(search_total_).arg(_type_filter_hint())
                 + _fs_still_indexing_note());
}

} // namespace brindle
