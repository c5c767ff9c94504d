// The page's outward views: a copy of its state, the narrow
// calls the result actions and the window make, and the test seam.
#include "Calendar/filesearch/file_search_feature.h"
#include "Calendar/filesearch/preview_pane.h"
#include "search/fs_usn_monitor_thread.h"

#include <QTimer>
#include <QWidget>

namespace brindle {

FileSearchFeature::Snapshot FileSearchFeature::snapshot() const
{
    Snapshot s;
    s.search_seq = search_seq_;
    s.build_seq = build_seq_;
    s.active_filter_seq = active_filter_seq_;
    s.query_roots = query_roots_;
    s.query_keywords = query_keywords_;
    s.query_kind_index = query_kind_index_;
    if (filter_pending_)
        s.pending_query_keywords = filter_pending_->keywords;
    s.filter_reset_pending = filter_reset_pending_;
    s.index_reset_pending = fs_reset_pending_;
    s.filter_job_taken = filter_thread_ && filter_thread_->job_taken();
    s.filter_worker_idle = !filter_worker_ || !filter_worker_->in_flight();
    s.pending_build = fs_pending_build_;
    s.partial_roots = fs_partial_roots_;
    s.index_elapsed = fs_index_elapsed_;
    s.index_elapsed_finalized = fs_index_elapsed_finalized_;
    s.search_total = search_total_;
    s.display_count = display_count_;
    s.result_rows = search_results_.size();
    s.checked_paths = fs_checked_paths_.size();
    s.table_frozen = fs_table_frozen_;
    s.pending_usn = fs_pending_usn_.size();
    for (const QPointer<FsUsnMonitorThread>& m : fs_usn_monitors_) {
        ++s.usn_monitors;
        if (m && m->watching())
            ++s.usn_monitors_watching;
    }
    s.watch_add_pending = watch_add_pending_;
    s.dirty_dirs = fs_dirty_dirs_;
    s.last_verify_ts = fs_last_verify_ts_;
    s.settings_open = fs_settings_open_;
    s.layout_settling = fs_layout_last_sig_.has_value();
    s.settings = settings_;
    return s;
}

void FileSearchFeature::stage(const Stage& s)
{
    if (s.query_roots)
        query_roots_ = *s.query_roots;
    if (s.query_keywords)
        query_keywords_ = *s.query_keywords;
    if (s.query_kind)
        query_kind_ = *s.query_kind;
    if (s.build_seq)
        build_seq_ = *s.build_seq;
    if (s.pending_build) {
        fs_pending_build_ = *s.pending_build;
        fs_index_start_ = wall_clock_();
    }
    if (s.filter_reset_pending)
        filter_reset_pending_ = *s.filter_reset_pending;
    if (s.superseded_filter_seq)
        superseded_filter_seq_ = *s.superseded_filter_seq;
    if (s.pending_usn)
        fs_pending_usn_ = *s.pending_usn;
    if (s.parked)
        fs_parked_ = *s.parked;
    if (s.watch_add_pending)
        watch_add_pending_ = *s.watch_add_pending;
    if (s.last_verify_ts)
        fs_last_verify_ts_ = *s.last_verify_ts;
    if (s.max_display_rows)
        settings_.max_display_rows = *s.max_display_rows;
}

void FileSearchFeature::stop_verify_timer()
{
    if (ui_.fs_verify_timer)
        ui_.fs_verify_timer->stop();
}

QWidget* FileSearchFeature::page_window() const
{
    return ui_.page ? ui_.page->window() : nullptr;
}

void FileSearchFeature::refresh_preview()
{
    if (preview_pane_)
        preview_pane_->_on_file_selection_changed();
}

} // namespace brindle
