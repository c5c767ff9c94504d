// Starting a search: the box to a query, the readiness check of its roots,
// the index build with its generation token, and the build watchdog.
#include "Calendar/core/crash_log.h"
#include "Calendar/core/exit_budget.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/core/safe_slot.h"
#include "Calendar/core/widgets/setting_save.h"
#include "Calendar/core/widgets/table_items.h"
#include "Calendar/filesearch/file_search_feature.h"
#include "Calendar/filesearch/own_folders.h"
#include "Calendar/filesearch/result_table.h"
#include "Calendar/filesearch/search_folder_lists.h"
#include "Calendar/filesearch/search_query.h"
#include "Calendar/filesearch/search_status_texts.h"
#include "search/file_build_thread.h"
#include "search/file_index_store.h"
#include "search/index_paths.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace brindle {

QStringList FileSearchFeature::_default_search_roots() const
{
    // A drive that does not answer in time is left out until it does.
    return brindle::_default_search_roots(settings_.root_dirs, settings_.excluded_dirs, settings_.include_dirs,
                                          [this](const QString& p) { return folder_looks_->is_folder(p, false); });
}

void FileSearchFeature::start_file_search(bool force_reindex)
{
    // This search reads the box as it stands: the typing's quiet time, still
    // counting after an Enter, would only search the same text again.
    if (ui_.search_timer)
        ui_.search_timer->stop();
    // A reset under way searches again when it ends.
    if (fs_reset_pending_)
        return;
    filter_cancel_->val.store(true);
    _cancel_filter();
    pass_after_edit_.reset(); // this search's own pass takes its place
    if (force_reindex)
        _fs_retire_usn_monitors(); // they write the index the build replaces, which waits for their end
    searched_text_ = ui_.search_edit ? ui_.search_edit->text() : QString();
    // A folder typed that does not answer in time is searched as a folder,
    // its index's rows, until it answers.
    const ParsedQuery q = _parse_search_text(
        searched_text_, [this] { return _default_search_roots(); },
        [this](const QString& p) { return folder_looks_->is_folder(p, true); });
    const std::pair<QStringList, int> new_key{q.roots, query_kind_index_};
    // A root neither whole nor being built (the index lost it, or a build of
    // it failed) is looked at again, as new roots are.
    const bool roots_changed = force_reindex || !search_roots_key_ || *search_roots_key_ != new_key
        || std::any_of(q.roots.cbegin(), q.roots.cend(), [this](const QString& r) { return _fs_root_lost(r); });
    const bool same_query = !force_reindex && !roots_changed && query_keywords_ == q.keywords;

    // A pass still under way ends here, its rows about to go: the pick stays
    // held for the query that follows (and goes below if that is a new one),
    // never cut down to the part of the rows the pass had listed so far.
    if (fs_table_frozen_) {
        fs_table_frozen_ = false;
        if (ui_.file_result_table)
            ui_.file_result_table->thaw_updates();
    }
    _fs_capture_selection(!same_query);
    const qint64 seq = _next_search_seq();
    query_roots_ = q.roots;
    query_keywords_ = q.keywords;
    search_results_.clear();
    display_count_ = 0;
    search_total_ = 0; // the count said is the new listing's, never the last one's
    _fs_release_table_items();
    if (ui_.file_result_table) {
        ui_.file_result_table->setSortingEnabled(false);
        // Switching Qt's sorting off also hides the header's arrow, which
        // the table's own sort keeps showing.
        ui_.file_result_table->horizontalHeader()->setSortIndicatorShown(true);
    }
    filter_cancel_->val.store(false);
    search_roots_key_ = new_key;
    set_status(QStringLiteral("正在检索索引..."));

    if (roots_changed) {
        if (build_thread_)
            build_thread_->request_cancel();
        fs_build_failure_.reset();
        fs_update_failure_.reset();
        fs_read_failure_.reset();
        fs_partial_roots_.clear();
        pending_roots_.clear();
        fs_pending_build_.clear();
        QStringList watch_roots;
        for (const QString& root : query_roots_) {
            const bool needs_build = force_reindex || !file_index_->cache_valid(root, settings_.show_all_files);
            if (!needs_build) {
                file_index_->mark_ready_mem(root, settings_.show_all_files);
                _fs_persist_ready(root);
                if (!_fs_start_usn_monitor_for(root))
                    watch_roots.append(root);
                continue;
            }
            if (!force_reindex && file_index_->is_ready(root))
                continue;
            if (FileIndexStore::index_read_only()) {
                _fs_note_unwritable(root);
                continue;
            }
            if (force_reindex)
                file_index_->create_pending(root, settings_.show_all_files);
            else
                file_index_->begin_build(root);
            pending_roots_.append(root);
        }
        if (!pending_roots_.isEmpty()) {
            fs_index_start_ = wall_clock_();
            fs_index_elapsed_ = 0.0;
            fs_index_drive_seconds_.clear();
            fs_pending_build_ = QSet<QString>(pending_roots_.begin(), pending_roots_.end());
            fs_index_elapsed_finalized_ = false;
            set_status(QStringLiteral("正在构建索引…"));
            _fs_arm_build_watchdog();
        }
        if (!watch_roots.isEmpty())
            _schedule_watch_register(watch_roots);
        _start_background_prepare(force_reindex, seq);
    }
    _start_filter_all();
}

void FileSearchFeature::_on_search_type_changed(int index)
{
    if (index < 0 || index >= file_type_options().size())
        index = 0;
    query_kind_index_ = index;
    query_kind_ = FILE_TYPE_KIND[std::size_t(index)];
    settings_.type_filter = index;
    save_setting_or_tell(ui_.search_status_label, "file_search.type_filter", QStringLiteral("搜索文件类型"),
                         [this] { _save_search_settings(host_.settings_file, settings_); });
    if (host_.search_initialized && host_.search_initialized())
        start_file_search();
}

void FileSearchFeature::_start_background_prepare(bool force_reindex, qint64 seq)
{
    if (pending_roots_.isEmpty())
        return;
    build_seq_ = seq; // what a stopped build still sends is stale from here
    if (build_thread_ && build_thread_->isRunning()) {
        // A stopped build finalises its roots before it ends, seconds on a
        // large index, and two writers of one index only wait for each
        // other: the next build starts once this one has ended, and the
        // window goes on meanwhile.
        build_thread_->request_cancel();
        const auto started = std::make_shared<bool>(false);
        const auto start_next = safe_slot(QStringLiteral("FileSearchFeature._start_background_prepare"),
                                          [this, force_reindex, seq, started] {
                                              if (*started || seq != build_seq_ || fs_reset_pending_)
                                                  return;
                                              *started = true;
                                              _start_background_prepare(force_reindex, seq);
                                          });
        connect(build_thread_, &QThread::finished, this, start_next);
        // A build that ended between the look and the connection sent its
        // end before anyone listened.
        if (!build_thread_->isRunning())
            QMetaObject::invokeMethod(this, start_next, Qt::QueuedConnection);
        return;
    }
    const QStringList roots = pending_roots_;
    // The build lists them anew: their next verification walks them all.
    QStringList keys;
    for (const QString& root : roots)
        keys.append(index_root_key(root));
    fs_verified_spells_.forget(keys);
    auto* thread = new FileBuildThread(file_index_.get(), roots, _fs_excluded_all(settings_.excluded_dirs),
                                       settings_.include_dirs, settings_.show_all_files, force_reindex);
    build_thread_ = thread;
    thread->set_prior_writers(fs_retired_writers_);
    connect(thread, &FileBuildThread::root_finished, this,
            safe_slot(QStringLiteral("FileSearchFeature._on_index_root_finished"),
                      [this, seq](const QString& root, qint64 count, double seconds) {
                          _on_index_root_finished(root, count, seq, seconds);
                      }));
    connect(thread, &FileBuildThread::partial_ready, this,
            safe_slot(QStringLiteral("FileSearchFeature._on_index_partial_ready"),
                      [this, seq](const QString& root) { _on_index_partial_ready(root, seq); }));
    connect(thread, &FileBuildThread::build_failed, this,
            safe_slot(QStringLiteral("FileSearchFeature._on_build_failed"),
                      [this, seq](const QString& cause) { _on_build_failed(cause, seq); }));
    connect(thread, &FileBuildThread::progress, this,
            safe_slot(QStringLiteral("FileSearchFeature._on_build_progress"),
                      [this, seq](qint64 count) { _on_build_progress(count, seq); }));
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QPointer<FileBuildThread> guard(thread);
    connect(thread, &QThread::finished, this, [this, guard, seq] { _build_thread_done(guard.data(), seq); });
    _fs_follow_from_walk(thread, roots);
    start_thread(thread, QThread::LowPriority);
}

void FileSearchFeature::_on_build_progress(qint64 count, qint64 seq)
{
    if (_build_stale(seq) || fs_index_start_ <= 0)
        return;
    set_status(_build_progress_text(count, wall_clock_() - fs_index_start_));
}

void FileSearchFeature::_on_index_partial_ready(const QString& root, qint64 seq)
{
    if (_build_stale(seq))
        return;
    fs_partial_roots_.insert(root);
    if (!query_roots_.contains(root) || _filter_in_flight())
        return;
    _start_filter_all();
}

void FileSearchFeature::_on_index_root_finished(const QString& root, qint64 count, qint64 seq, double seconds)
{
    if (_build_stale(seq))
        return;
    fs_partial_roots_.remove(root);
    file_index_->mark_ready_mem(root, settings_.show_all_files, count);
    _fs_persist_ready(root, count);
    if (!_fs_start_usn_monitor_for(root))
        _schedule_watch_register({root});
    _fs_checkpoint(root, 2);
    // Roots of one drive are timed from the drive's start: count the drive's time once.
    const QString drive = _fs_drive_of(root);
    const double seen = fs_index_drive_seconds_.value(drive, 0.0);
    if (seconds > seen) {
        fs_index_elapsed_ += seconds - seen;
        fs_index_drive_seconds_.insert(drive, seconds);
    }
    fs_pending_build_.remove(root);
    if (fs_pending_build_.isEmpty()) {
        fs_index_elapsed_finalized_ = true;
        if (host_.defer && host_.mem_release_self)
            host_.defer(600, host_.mem_release_self, QStringLiteral("fs_build_done_ws_trim"));
    }
    _start_filter_all();
}

void FileSearchFeature::_build_thread_done(FileBuildThread* sender, qint64 seq)
{
    if (sender && sender != build_thread_.data())
        return;
    if (_build_stale(seq))
        return;
    build_thread_ = nullptr;
    if (fs_build_failure_)
        _fs_end_failed_build();
    else
        _finish_query_if_done();
}

void FileSearchFeature::_on_build_failed(const QString& cause, qint64 seq)
{
    if (_build_stale(seq))
        return;
    fs_build_failure_ = cause;
}

void FileSearchFeature::_fs_end_failed_build()
{
    // Nothing left for the watchdog to take as ready: what the build did not
    // finish is incomplete, and no readiness stored before is adopted for it.
    // A build refused before it dropped a root's rows left them whole, and
    // only behind the disk: they are listed as they stand.
    QStringList kept;
    bool all_kept = !fs_pending_build_.isEmpty();
    for (const QString& root : std::as_const(fs_pending_build_)) {
        file_index_->mark_stale(root);
        if (file_index_->rows_whole(root))
            kept.append(root);
        else
            all_kept = false;
    }
    if (all_kept && fs_build_failure_)
        fs_update_failure_ = *std::exchange(fs_build_failure_, std::nullopt);
    fs_pending_build_.clear();
    search_roots_key_.reset();
    if (_fs_rebuild_damaged())
        return;
    if (!kept.isEmpty()) {
        fs_partial_roots_.unite(QSet<QString>(kept.begin(), kept.end()));
        _start_filter_all(); // its end says the line
        return;
    }
    if (_filter_in_flight() || pass_after_edit_)
        return; // the job's end says it
    _apply_result_sort();
    set_status(_fs_failure_text(display_count_));
    _fs_restore_selection();
    _fs_table_thaw();
}

void FileSearchFeature::_fs_arm_build_watchdog()
{
    if (!ui_.fs_watchdog_timer) {
        ui_.fs_watchdog_timer = new QTimer(this);
        ui_.fs_watchdog_timer->setSingleShot(false);
        ui_.fs_watchdog_timer->setInterval(5000);
        connect(ui_.fs_watchdog_timer, &QTimer::timeout, this,
                safe_slot(QStringLiteral("FileSearchFeature._fs_watchdog_tick"), [this] { _fs_watchdog_tick(); }));
    }
    fs_watchdog_ticks_ = 0;
    if (!ui_.fs_watchdog_timer->isActive())
        ui_.fs_watchdog_timer->start(5000);
}

void FileSearchFeature::_fs_watchdog_tick()
{
    // A build counts until its end is handled, never by the thread having
    // stopped: its last roots' reports may still wait in the queue.
    if (!build_thread_ && !fs_pending_build_.isEmpty()) {
        // The build ended without reporting these roots: take what it wrote.
        const QSet<QString> stuck = fs_pending_build_;
        for (const QString& root : stuck) {
            try {
                file_index_->mark_ready_mem(root, settings_.show_all_files);
                _fs_persist_ready(root);
            } catch (const std::exception&) {
                _log_exc(QStringLiteral("FileSearchFeature._fs_watchdog_tick"));
            }
            fs_pending_build_.remove(root);
        }
        fs_index_elapsed_finalized_ = true;
        _start_filter_all();
    }
    ++fs_watchdog_ticks_;
    if ((!build_thread_ && fs_pending_build_.isEmpty()) || fs_watchdog_ticks_ >= 600) {
        if (ui_.fs_watchdog_timer)
            ui_.fs_watchdog_timer->stop();
    }
}

void FileSearchFeature::_cancel_build()
{
    if (!build_thread_ || !build_thread_->isRunning())
        return;
    build_thread_->request_cancel();
    build_thread_->wait(QDeadlineTimer(_exit_capped_ms(2000)));
}

} // namespace brindle
