// Filter jobs on the resident worker, progressive results, the completion
// of a query or a refresh pass, and the table operations around them.
#include "Calendar/core/crash_log.h"
#include "Calendar/core/delete_once_ended.h"
#include "Calendar/core/exit_budget.h"
#include "Calendar/core/safe_slot.h"
#include "Calendar/core/widgets/table_items.h"
#include "Calendar/filesearch/file_search_constants.h"
#include "Calendar/filesearch/file_search_feature.h"
#include "Calendar/filesearch/result_actions.h"
#include "Calendar/filesearch/result_item.h"
#include "Calendar/filesearch/result_table.h"
#include "Calendar/filesearch/search_folder_lists.h"
#include "Calendar/filesearch/search_status_texts.h"
#include "Calendar/search_support/size_time_text.h"
#include "search/file_build_thread.h"
#include "search/file_index_store.h"

#include <QDeadlineTimer>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSet>

#include <algorithm>
#include <limits>
#include <utility>

namespace brindle {

FileFilterThread* FileSearchFeature::_get_filter_worker()
{
    if (filter_worker_)
        return filter_worker_.get();
    filter_worker_ = std::make_unique<FileFilterThread>(file_index_.get(), filter_cancel_);
    connect(filter_worker_.get(), &FileFilterThread::batch_ready, this,
            [this](const FileResultBatch& rows, qint64 seq) {
                filter_replies_.run(safe_slot(QStringLiteral("FileSearchFeature._on_filter_batch"),
                                              [this, rows, seq] { _on_filter_batch(rows, seq); }));
            });
    connect(filter_worker_.get(), &FileFilterThread::job_failed, this, [this](qint64 seq, const QString& why) {
        filter_replies_.run([this, seq, why] { filter_failure_ = std::make_pair(seq, why); });
    });
    connect(filter_worker_.get(), &FileFilterThread::job_done, this,
            [this](qint64 total, qint64 seq, const QString& mode) {
                filter_replies_.run(safe_slot(QStringLiteral("FileSearchFeature._on_filter_job_done"),
                                              [this, total, seq, mode] { _on_filter_job_done(total, seq, mode); }));
            });
    return filter_worker_.get();
}

bool FileSearchFeature::_filter_in_flight() const
{
    // The worker is idle before its end reaches this thread: the query is
    // done only once the end of the last job handed over has been handled.
    return filter_unhandled_seq_ != 0;
}

void FileSearchFeature::submit_filter(const QStringList& roots, const QString& mode)
{
    // A pass would take the rows from under the name being typed, or from a
    // rename or delete on its way: it runs once they are done.
    if (_fs_passes_held()) {
        _fs_pass_after_edit(mode);
        return;
    }
    filter_thread_ = nullptr;
    _cancel_filter();
    filter_cancel_->val.store(true);
    search_results_.clear();
    display_count_ = 0;
    _fs_table_freeze();
    _fs_capture_selection();
    filter_reset_pending_ = true;
    filter_cancel_->val.store(false);
    ++active_filter_seq_;
    FileFilterThread* worker = _get_filter_worker();
    filter_thread_ = worker;
    filter_unhandled_seq_ = active_filter_seq_;
    filter_roots_ = roots;
    filter_commits_before_ = file_index_->change_commits();
    filter_commits_after_ = std::numeric_limits<qint64>::max();
    worker->submit(file_index_.get(), roots, query_keywords_, query_kind_, active_filter_seq_, mode);
}

void FileSearchFeature::_start_filter_all()
{
    if (!file_index_)
        return;
    _publish_query_roots();
    QStringList roots;
    for (const QString& r : query_roots_)
        if (file_index_->is_ready(r))
            roots.append(r);
    for (const QString& r : query_roots_)
        if (!file_index_->is_ready(r) && fs_partial_roots_.contains(r))
            roots.append(r);
    if (roots.isEmpty()) {
        _finish_query_if_done();
        return;
    }
    if (_filter_in_flight()) {
        // The full roots wait, so the replay chooses ready and partial roots anew.
        filter_pending_ = PendingQuery{query_roots_, query_keywords_, query_kind_};
        superseded_filter_seq_ = active_filter_seq_;
        _cancel_filter();
        return;
    }
    submit_filter(roots, QStringLiteral("filter"));
}

void FileSearchFeature::_post_fs_refresh()
{
    if (!file_index_)
        return;
    // A root still being built keeps the rows it has so far, as in a query.
    QStringList roots;
    for (const QString& r : query_roots_)
        if (file_index_->is_ready(r) || fs_partial_roots_.contains(r))
            roots.append(r);
    if (roots.isEmpty()) {
        _fs_rebuild_lost_roots(); // the list would stay as if whole
        return;
    }
    if (_filter_in_flight()) {
        filter_pending_ = PendingQuery{query_roots_, query_keywords_, query_kind_};
        superseded_filter_seq_ = active_filter_seq_;
        _cancel_filter();
        return;
    }
    submit_filter(roots, QStringLiteral("refresh"));
}

void FileSearchFeature::_on_filter_batch(const FileResultBatch& rows, qint64 seq)
{
    // A batch of another job, or of one a waiting query replaced, is dropped.
    if (seq != active_filter_seq_ || seq <= superseded_filter_seq_)
        return;
    // A name is being typed in a row: this job's rows are not shown, and the
    // pass runs again once the editor has closed.
    if (seq == edit_dropped_filter_seq_ || _fs_editing_name()) {
        edit_dropped_filter_seq_ = seq;
        return;
    }
    if (filter_reset_pending_) {
        filter_reset_pending_ = false;
        _fs_release_table_items();
        search_results_.clear();
        display_count_ = 0;
    }
    _append_rows(rows);
}

void FileSearchFeature::_on_filter_job_done(qint64 total, qint64 seq, const QString& mode)
{
    if (seq == filter_unhandled_seq_)
        filter_unhandled_seq_ = 0;
    const std::optional<std::pair<qint64, QString>> failure = std::exchange(filter_failure_, std::nullopt);
    const bool current = seq == active_filter_seq_ && seq > superseded_filter_seq_;
    if (seq == active_filter_seq_ && file_index_)
        filter_commits_after_ = file_index_->change_commits().second;
    if (current && (seq == edit_dropped_filter_seq_ || _fs_editing_name())) {
        _fs_end_pass_held_for_edit(mode);
        return;
    }
    if (mode == QLatin1String("refresh"))
        _fs_refresh_done(total, seq);
    else
        _on_filter_done(total, seq);
    // A broken query must not read as "no more results", and the next
    // search checks its roots again (a removed index file is built anew).
    if (current && failure && failure->first == seq) {
        search_roots_key_.reset();
        fs_read_failure_ = failure->second;
        if (!_fs_rebuild_damaged())
            set_status(_filter_failed_text(failure->second, display_count_));
    }
}

void FileSearchFeature::_on_filter_done(qint64 total, qint64 seq)
{
    if (seq != active_filter_seq_ || seq <= superseded_filter_seq_) {
        if (!_filter_in_flight())
            _end_superseded_pass();
        return;
    }
    filter_thread_ = nullptr;
    if (filter_reset_pending_) {
        filter_reset_pending_ = false;
        _fs_release_table_items();
        search_results_.clear();
        display_count_ = 0;
    }
    search_total_ = total;
    if (!fs_did_startup_verify_) {
        fs_did_startup_verify_ = true;
        if (host_.defer)
            host_.defer(
                1500, [this] { _start_index_verify(); }, QStringLiteral("fs_startup_verify"));
    }
    // Only a build running or waiting is said: a root it left not ready has
    // its failure's line.
    bool building = false;
    for (const QString& r : query_roots_)
        building = building || fs_pending_build_.contains(r);
    if (building) {
        _apply_result_sort();
        set_status(_fs_line_unless_failed(_interim_status_text(display_count_)));
        _fs_restore_selection();
        _fs_table_thaw();
        _schedule_pending_start();
        return;
    }
    _finish_query_if_done();
    _schedule_pending_start();
}

void FileSearchFeature::_fs_refresh_done(qint64 total, qint64 seq)
{
    if (seq != active_filter_seq_ || seq <= superseded_filter_seq_) {
        if (!_filter_in_flight())
            _end_superseded_pass();
        return;
    }
    filter_thread_ = nullptr;
    search_total_ = total;
    if (filter_reset_pending_) {
        filter_reset_pending_ = false;
        _fs_release_table_items();
        search_results_.clear();
        display_count_ = 0;
    }
    _apply_result_sort();
    _fs_say_done(_refresh_done_text(total, display_count_, _type_filter_hint()) + _fs_still_indexing_note());
    _fs_restore_selection();
    _fs_table_thaw();
    _schedule_pending_start();
}

bool FileSearchFeature::_fs_editing_name() const
{
    return ui_.file_result_table && ui_.file_result_table->editing_name();
}

bool FileSearchFeature::_fs_passes_held() const
{
    // A rename or a delete on its way changes the rows and posts its index
    // edit once the disk is done: a pass started before that would list what
    // the disk no longer holds. A pass already running goes on.
    return _fs_editing_name() || (ui_.result_actions && !ui_.result_actions->file_ops_idle());
}

void FileSearchFeature::_fs_pass_after_edit(const QString& mode)
{
    // A query outranks a refresh: its end writes the final status.
    if (!pass_after_edit_ || mode == QLatin1String("filter"))
        pass_after_edit_ = mode;
}

void FileSearchFeature::_fs_end_pass_held_for_edit(const QString& mode)
{
    // The rows shown stay as they were: the job is run again in full.
    filter_thread_ = nullptr;
    filter_reset_pending_ = false;
    _fs_pass_after_edit(mode);
    _fs_restore_selection();
    _fs_table_thaw();
    _schedule_pending_start();
    if (!_fs_editing_name())
        _fs_schedule_pass_after_edit();
}

void FileSearchFeature::_fs_schedule_pass_after_edit()
{
    if (!pass_after_edit_ || !host_.defer)
        return;
    host_.defer(
        0,
        [this] {
            if (!pass_after_edit_ || _fs_passes_held())
                return;
            const QString mode = *std::exchange(pass_after_edit_, std::nullopt);
            if (mode == QLatin1String("filter"))
                _start_filter_all();
            else
                _post_fs_refresh();
        },
        QStringLiteral("fs_pass_after_edit"));
}

void FileSearchFeature::_end_superseded_pass()
{
    // The replay goes on with the pass: the list shows only part of the
    // stopped job's rows, and ending the pass on them would drop the picks
    // that are not among them.
    if (!filter_pending_ || !host_.defer)
        _fs_table_thaw();
    _schedule_pending_start();
}

void FileSearchFeature::_schedule_pending_start()
{
    if (host_.defer)
        host_.defer(
            0, [this] { _maybe_start_pending(); }, QStringLiteral("pending_start"));
}

void FileSearchFeature::_maybe_start_pending()
{
    if (!filter_pending_)
        return;
    PendingQuery q = std::move(*filter_pending_);
    filter_pending_.reset();
    query_roots_ = q.roots;
    query_keywords_ = q.keywords;
    query_kind_ = q.kind;
    _start_filter_all();
    // A replay that found nothing to filter still ends the pass it took over.
    if (!_filter_in_flight() && fs_table_frozen_)
        _fs_table_thaw();
}

void FileSearchFeature::_finish_query_if_done()
{
    if (!file_index_)
        return;
    for (const QString& r : query_roots_)
        if (fs_pending_build_.contains(r))
            return;
    // A pass still waiting to start (a stopped job's replay, or one held
    // for a name being typed) tells the count, which no job before it had.
    if (_filter_in_flight() || filter_pending_)
        return;
    // The build counts until its end is handled: that end may still wait
    // in the queue behind a thread that already stopped.
    if (build_thread_ && !build_thread_->cancel_requested())
        return;
    // The rows wait for the editor to close; the line need not.
    if (pass_after_edit_) {
        set_status(_fs_line_unless_failed(_held_for_edit_status_text(display_count_)));
        return;
    }
    _apply_result_sort();
    double elapsed = 0.0;
    // The build's time goes with the status shown once its thread's end is
    // handled: that status is the last one, and an earlier one would lose it.
    if (fs_index_elapsed_finalized_ && !build_thread_) {
        elapsed = fs_index_elapsed_;
        fs_index_elapsed_finalized_ = false;
    }
    _fs_say_done(_final_status_text(search_total_, display_count_, _type_filter_hint(), elapsed));
    _fs_restore_selection();
    _fs_table_thaw();
}

void FileSearchFeature::_cancel_filter()
{
    if (filter_thread_ && filter_thread_->isRunning())
        filter_thread_->request_cancel();
}

void FileSearchFeature::_stop_filter_worker(int wait_ms)
{
    // A stopped worker's end never arrives: its queued signals go with it.
    filter_unhandled_seq_ = 0;
    if (!filter_worker_)
        return;
    try {
        filter_worker_->stop(wait_ms);
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("FileSearchFeature._stop_filter_worker"));
    }
    // A worker that did not end in time is never destroyed running: it goes once it has ended.
    if (filter_worker_->isRunning()) {
        _outlive(filter_worker_.get());
        delete_once_ended(filter_worker_.release());
    } else {
        filter_worker_.reset();
    }
}

void FileSearchFeature::_cancel_index_work()
{
    filter_cancel_->val.store(true);
    // The program is closing: the build stops at its next statement, and the
    // partition's indexes are made again by its next writer.
    if (build_thread_)
        build_thread_->abandon();
    if (file_index_)
        file_index_->stop_background_work();
    pending_roots_.clear(); // a build waiting for the stopped one is not started
    _cancel_build();
    _cancel_filter();
    _stop_filter_worker(_exit_capped_ms(3000));
}

bool FileSearchFeature::_checkpoint_index_at_exit(int wait_ms)
{
    if (!file_index_)
        return true;
    // A stopped build ends at its next statement. A checkpoint begun before
    // then holds the writers' gate waiting for its reads, while the build
    // waits at the gate.
    const QDeadlineTimer deadline(std::max(0, wait_ms));
    if (build_thread_ && !build_thread_->wait(deadline)) {
        _log_note(QStringLiteral("FileIndexStore: index build still running at the end, logs left to the next start"));
        return false;
    }
    return file_index_->checkpoint_all_at_exit(int(deadline.remainingTime()));
}

void FileSearchFeature::_append_rows(const FileResultBatch& rows)
{
    ResultTable* table = ui_.file_result_table;
    const int limit = display_limit();
    if (!table || display_count_ >= limit)
        return;
    const int take = std::min<int>(limit - display_count_, int(rows.size()));
    if (take <= 0)
        return;
    search_results_.insert(search_results_.end(), rows.begin(), rows.begin() + take);
    display_count_ += take;
    const bool frozen = table->updates_frozen();
    if (!frozen)
        table->setUpdatesEnabled(false);
    const int start = table->rowCount();
    const bool was_blocked = table->blockSignals(true);
    try {
        table->setRowCount(start + take);
        for (int i = 0; i < take; ++i) {
            const FileResultRow& r = rows[std::size_t(i)];
            auto* name = new ResultItem(r.name);
            name->setData(Qt::UserRole, r.full);
            name->setData(SORT_ROLE, r.name);
            if (r.is_dir)
                name->setData(FOLDER_ROLE, true);
            name->setToolTip(r.full.isEmpty() ? r.name : r.full);
            name->setFlags(name->flags() | Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
            name->setCheckState(!r.full.isEmpty() && fs_checked_paths_.contains(_fs_path_key(r.full)) ? Qt::Checked
                                                                                                      : Qt::Unchecked);
            auto* dir = new ResultItem(r.dirname);
            dir->setData(SORT_ROLE, r.dirname);
            dir->setToolTip(r.dirname);
            dir->setFlags(dir->flags() & ~Qt::ItemIsEditable);
            auto* size = new ResultItem(_format_size(std::int64_t(r.size)));
            size->setData(SORT_ROLE, r.size);
            size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            size->setFlags(size->flags() & ~Qt::ItemIsEditable);
            auto* mtime = new ResultItem(_format_mtime(r.mtime));
            mtime->setData(SORT_ROLE, r.mtime);
            mtime->setTextAlignment(Qt::AlignCenter);
            mtime->setFlags(mtime->flags() & ~Qt::ItemIsEditable);
            const int row = start + i;
            table->setItem(row, 0, name);
            table->setItem(row, 1, dir);
            table->setItem(row, 2, size);
            table->setItem(row, 3, mtime);
        }
    } catch (...) {
        table->blockSignals(was_blocked);
        if (!frozen)
            table->setUpdatesEnabled(true);
        throw;
    }
    table->blockSignals(was_blocked);
    if (!frozen)
        table->setUpdatesEnabled(true);
}

void FileSearchFeature::_apply_result_sort()
{
    if (!ui_.file_result_table)
        return;
    QHeaderView* header = ui_.file_result_table->horizontalHeader();
    ui_.file_result_table->sortItems(header->sortIndicatorSection(), header->sortIndicatorOrder());
}

void FileSearchFeature::_on_result_sort_changed()
{
    if (ui_.file_result_table && ui_.file_result_table->setting_sort_indicator())
        return;
    _apply_result_sort();
}

QString FileSearchFeature::_type_filter_hint() const
{
    return brindle::_type_filter_hint(query_kind_index_);
}

QString FileSearchFeature::_fs_still_indexing_note() const
{
    // A root not ready is not thereby being built: a failed build, change or
    // read leaves it so until the next search.
    QStringList building;
    for (const QString& r : query_roots_)
        if (fs_pending_build_.contains(r))
            building << r;
    return _still_indexing_note(building);
}

void FileSearchFeature::_fs_capture_selection(bool reset)
{
    ResultTable* table = ui_.file_result_table;
    if (!table)
        return;
    if (reset)
        table->forget_pick();
    else
        table->hold_pick();
}

void FileSearchFeature::_fs_restore_selection()
{
    if (ui_.file_result_table)
        ui_.file_result_table->restore_pick();
}

void FileSearchFeature::_fs_table_freeze()
{
    fs_table_frozen_ = true;
    if (!ui_.file_result_table)
        return;
    ui_.file_result_table->freeze_updates();
}

void FileSearchFeature::_fs_table_thaw()
{
    fs_table_frozen_ = false;
    if (!ui_.file_result_table)
        return;
    // Every pass ends here: the user's pick is selected again wherever it went.
    ui_.file_result_table->restore_pick();
    ui_.file_result_table->thaw_updates();
}

void FileSearchFeature::_fs_release_table_items()
{
    // A name being typed is applied to its file before its row goes.
    if (ui_.file_result_table)
        ui_.file_result_table->commit_open_edit();
    release_table_items(ui_.file_result_table);
}

} // namespace brindle
