// Filter jobs on the resident worker, progressive results, the completion
// of a query or a refresh pass, and the table operations around them.
#include "Calendar/core/crash_log.h"
#include "Calendar/core/safe_slot.h"
#include "Calendar/core/widgets/table_items.h"
#include "Calendar/filesearch/file_search_constants.h"
#include "Calendar/filesearch/file_search_feature.h"
#include "Calendar/filesearch/result_item.h"
#include "Calendar/filesearch/result_table.h"
#include "Calendar/filesearch/search_folder_lists.h"
#include "Calendar/filesearch/search_status_texts.h"
#include "Calendar/search_support/size_time_text.h"
#include "search/file_build_thread.h"
#include "search/file_index_store.h"

#include <QHeaderView>
#include <QLabel>

#include <algorithm>

namespace brindle {

FileFilterThread* FileSearchFeature::_get_filter_worker()
{
    if (_filter_worker)
        return _filter_worker.get();
    _filter_worker = std::make_unique<FileFilterThread>(_file_index.get(), _filter_cancel);
    connect(_filter_worker.get(), &FileFilterThread::batch_ready, this,
            safe_slot(QStringLiteral("FileSearchFeature._on_filter_batch"),
                      [this](const FileResultBatch& rows, qint64 seq) { _on_filter_batch(rows, seq); }));
    connect(_filter_worker.get(), &FileFilterThread::job_done, this,
            safe_slot(QStringLiteral("FileSearchFeature._on_filter_job_done"),
                      [this](qint64 total, qint64 seq, const QString& mode) { _on_filter_job_done(total, seq, mode); }));
    return _filter_worker.get();
}

bool FileSearchFeature::_filter_in_flight() const
{
    if (!_filter_thread)
        return false;
    try {
        return _filter_thread->in_flight();
    } catch (...) {
        _log_exc(QStringLiteral("FileSearchFeature._filter_in_flight"));
        return true;
    }
}

void FileSearchFeature::submit_filter(const QStringList& roots, const QString& mode)
{
    _filter_thread = nullptr;
    _cancel_filter();
    _filter_cancel->val.store(true);
    _search_results.clear();
    _display_count = 0;
    _fs_table_freeze();
    _fs_capture_selection();
    _filter_reset_pending = true;
    _filter_cancel->val.store(false);
    ++_active_filter_seq;
    FileFilterThread* worker = _get_filter_worker();
    _filter_thread = worker;
    worker->submit(_file_index.get(), roots, _query_keywords, _query_kind, _active_filter_seq, mode);
}

void FileSearchFeature::_start_filter_all()
{
    if (!_file_index)
        return;
    _publish_query_roots();
    QStringList roots;
    for (const QString& r : _query_roots)
        if (_file_index->is_ready(r))
            roots.append(r);
    for (const QString& r : _query_roots)
        if (!_file_index->is_ready(r) && _fs_partial_roots.contains(r))
            roots.append(r);
    if (roots.isEmpty()) {
        _finish_query_if_done();
        return;
    }
    if (_filter_in_flight()) {
        // The full roots wait, so the replay chooses ready and partial roots anew.
        _filter_pending = PendingQuery{_query_roots, _query_keywords, _query_kind};
        _superseded_filter_seq = _active_filter_seq;
        _cancel_filter();
        return;
    }
    submit_filter(roots, QStringLiteral("filter"));
}

void FileSearchFeature::_post_fs_refresh()
{
    if (!_file_index)
        return;
    QStringList roots;
    for (const QString& r : _query_roots)
        if (_file_index->is_ready(r))
            roots.append(r);
    if (roots.isEmpty())
        return;
    if (_filter_in_flight()) {
        _filter_pending = PendingQuery{_query_roots, _query_keywords, _query_kind};
        _superseded_filter_seq = _active_filter_seq;
        _cancel_filter();
        return;
    }
    submit_filter(roots, QStringLiteral("refresh"));
}

void FileSearchFeature::_on_filter_batch(const FileResultBatch& rows, qint64 seq)
{
    // A batch of another job, or of one a waiting query replaced, is dropped.
    if (seq != _active_filter_seq || seq <= _superseded_filter_seq)
        return;
    if (_filter_reset_pending) {
        _filter_reset_pending = false;
        _fs_release_table_items();
        _search_results.clear();
        _display_count = 0;
    }
    _append_rows(rows);
}

void FileSearchFeature::_on_filter_job_done(qint64 total, qint64 seq, const QString& mode)
{
    if (mode == QLatin1String("refresh"))
        _fs_refresh_done(total, seq);
    else
        _on_filter_done(total, seq);
}

void FileSearchFeature::_on_filter_done(qint64 total, qint64 seq)
{
    if (seq != _active_filter_seq || seq <= _superseded_filter_seq) {
        if (_filter_in_flight())
            return;
        _fs_table_thaw();
        _schedule_pending_start();
        return;
    }
    _filter_thread = nullptr;
    if (_filter_reset_pending) {
        _filter_reset_pending = false;
        _fs_release_table_items();
        _search_results.clear();
        _display_count = 0;
    }
    _search_total = total;
    if (!_fs_did_startup_verify) {
        _fs_did_startup_verify = true;
        if (host_.defer)
            host_.defer(1500, [this] { _start_index_verify(); }, QStringLiteral("fs_startup_verify"));
    }
    bool building = false;
    for (const QString& r : _query_roots)
        building = building || !_file_index->is_ready(r);
    if (building) {
        _apply_result_sort();
        set_status(_interim_status_text(_display_count));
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
    if (seq != _active_filter_seq || seq <= _superseded_filter_seq) {
        if (!_filter_in_flight()) {
            _fs_table_thaw();
            _schedule_pending_start();
        }
        return;
    }
    _filter_thread = nullptr;
    _search_total = total;
    if (_filter_reset_pending) {
        _filter_reset_pending = false;
        _fs_release_table_items();
        _search_results.clear();
        _display_count = 0;
    }
    _apply_result_sort();
    set_status(_refresh_done_text(total, _display_count, _type_filter_hint()));
    _fs_restore_selection();
    _fs_table_thaw();
    _schedule_pending_start();
}

void FileSearchFeature::_schedule_pending_start()
{
    if (host_.defer)
        host_.defer(0, [this] { _maybe_start_pending(); }, QStringLiteral("pending_start"));
}

void FileSearchFeature::_maybe_start_pending()
{
    if (!_filter_pending)
        return;
    PendingQuery q = std::move(*_filter_pending);
    _filter_pending.reset();
    _query_roots = q.roots;
    _query_keywords = q.keywords;
    _query_kind = q.kind;
    _start_filter_all();
}

void FileSearchFeature::_finish_query_if_done()
{
    for (const QString& r : _query_roots)
        if (!_file_index || !_file_index->is_ready(r))
            return;
    if (_filter_in_flight())
        return;
    if (_build_thread && _build_thread->isRunning() && !_build_thread->cancelled.load())
        return;
    _apply_result_sort();
    double elapsed = 0.0;
    if (_fs_index_elapsed_finalized) {
        elapsed = _fs_index_elapsed;
        _fs_index_elapsed_finalized = false;
    }
    set_status(_final_status_text(_search_total, _display_count, _type_filter_hint(), elapsed));
    _fs_restore_selection();
    _fs_table_thaw();
}

void FileSearchFeature::_cancel_filter()
{
    if (_filter_thread && _filter_thread->isRunning())
        _filter_thread->cancelled.store(true);
}

void FileSearchFeature::_stop_filter_worker()
{
    if (!_filter_worker)
        return;
    try {
        _filter_worker->stop(3000);
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("FileSearchFeature._stop_filter_worker"));
    }
    // A worker that did not end in time is left to the exit gate, never destroyed running.
    if (_filter_worker->isRunning())
        (void)_filter_worker.release();
    else
        _filter_worker.reset();
}

void FileSearchFeature::_cancel_index_work()
{
    _filter_cancel->val.store(true);
    _cancel_build();
    _cancel_filter();
    _stop_filter_worker();
}

void FileSearchFeature::_append_rows(const FileResultBatch& rows)
{
    ResultTable* table = file_result_table;
    const int limit = display_limit();
    if (!table || _display_count >= limit)
        return;
    const int take = std::min<int>(limit - _display_count, int(rows.size()));
    if (take <= 0)
        return;
    _search_results.insert(_search_results.end(), rows.begin(), rows.begin() + take);
    _display_count += take;
    const bool frozen = table->_suppress_updates;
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
            name->setToolTip(r.full.isEmpty() ? r.name : r.full);
            name->setFlags(name->flags() | Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
            name->setCheckState(!r.full.isEmpty() && _fs_checked_paths.contains(_fs_path_key(r.full)) ? Qt::Checked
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
    if (!file_result_table)
        return;
    QHeaderView* header = file_result_table->horizontalHeader();
    file_result_table->sortItems(header->sortIndicatorSection(), header->sortIndicatorOrder());
}

void FileSearchFeature::_on_result_sort_changed()
{
    if (file_result_table && file_result_table->_setting_indicator)
        return;
    _apply_result_sort();
}

QString FileSearchFeature::_type_filter_hint() const
{
    return brindle::_type_filter_hint(_query_kind_index);
}

void FileSearchFeature::_fs_capture_selection(bool reset)
{
    ResultTable* table = file_result_table;
    if (!table)
        return;
    if (reset) {
        _fs_sel_keep.clear();
        _fs_sel_cur.reset();
        _fs_sel_col = 0;
        return;
    }
    QStringList keys;
    for (QTableWidgetItem* it : table->selectedItems()) {
        const QString p = it->data(Qt::UserRole).toString();
        if (p.isEmpty())
            continue;
        const QString key = _fs_path_key(p);
        if (!keys.contains(key))
            keys.append(key);
    }
    std::optional<QString> cur;
    if (QTableWidgetItem* it = table->currentItem()) {
        const QString p = it->data(Qt::UserRole).toString();
        if (!p.isEmpty())
            cur = _fs_path_key(p);
    }
    if (keys.isEmpty())
        return;
    _fs_sel_keep = keys;
    _fs_sel_cur = cur;
    _fs_sel_col = table->currentColumn();
}

void FileSearchFeature::_fs_restore_selection()
{
    const QStringList keys = _fs_sel_keep;
    _fs_sel_keep.clear();
    ResultTable* table = file_result_table;
    if (keys.isEmpty() || !table || table->rowCount() == 0)
        return;
    const QSet<QString> want(keys.begin(), keys.end());
    const std::optional<QString> cur_key = _fs_sel_cur;
    _fs_sel_cur.reset();
    const int ncol = std::max(0, table->columnCount() - 1);
    const int col = std::clamp(_fs_sel_col, 0, ncol);
    std::vector<int> hits;
    int cur_r = -1;
    for (int r = 0; r < table->rowCount(); ++r) {
        const QTableWidgetItem* name = table->item(r, 0);
        const QString p = name ? name->data(Qt::UserRole).toString() : QString();
        if (p.isEmpty())
            continue;
        const QString key = _fs_path_key(p);
        if (!want.contains(key))
            continue;
        hits.push_back(r);
        if (cur_key && *cur_key == key)
            cur_r = r;
    }
    if (hits.empty())
        return;
    table->setCurrentCell(cur_r >= 0 ? cur_r : hits.front(), col);
    for (int r : hits)
        table->setRangeSelected(QTableWidgetSelectionRange(r, 0, r, ncol), true);
}

void FileSearchFeature::_fs_table_freeze()
{
    _fs_table_frozen = true;
    if (!file_result_table)
        return;
    file_result_table->_suppress_updates = true;
    file_result_table->setUpdatesEnabled(false);
}

void FileSearchFeature::_fs_table_thaw()
{
    _fs_table_frozen = false;
    if (!file_result_table)
        return;
    file_result_table->setUpdatesEnabled(true);
    file_result_table->_suppress_updates = false;
    file_result_table->viewport()->update();
}

void FileSearchFeature::_fs_release_table_items()
{
    release_table_items(file_result_table);
}

} // namespace brindle
