// Starting a search: the box to a query, the readiness check of its roots,
// the index build with its generation token, and the build watchdog.
#include "Calendar/core/crash_log.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/core/safe_slot.h"
#include "Calendar/core/widgets/table_items.h"
#include "Calendar/filesearch/file_search_feature.h"
#include "Calendar/filesearch/own_folders.h"
#include "Calendar/filesearch/result_table.h"
#include "Calendar/filesearch/search_folder_lists.h"
#include "Calendar/filesearch/search_query.h"
#include "Calendar/filesearch/search_status_texts.h"
#include "search/file_build_thread.h"
#include "search/file_index_store.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTimer>

namespace brindle {

QStringList FileSearchFeature::_default_search_roots() const
{
    return brindle::_default_search_roots(settings.root_dirs, settings.excluded_dirs, settings.include_dirs);
}

void FileSearchFeature::start_file_search(bool force_reindex)
{
    _filter_cancel->val.store(true);
    _cancel_filter();
    if (force_reindex)
        _fs_stop_usn_monitors();  // they write the index the build replaces
    const ParsedQuery q = _parse_search_text(search_edit ? search_edit->text() : QString(),
                                             [this] { return _default_search_roots(); });
    const std::pair<QStringList, int> new_key{q.roots, _query_kind_index};
    const bool roots_changed = force_reindex || !_search_roots_key || *_search_roots_key != new_key;
    const bool same_query = !force_reindex && !roots_changed && _query_keywords == q.keywords;

    _fs_capture_selection(!same_query);
    const qint64 seq = _next_search_seq();
    _query_roots = q.roots;
    _query_keywords = q.keywords;
    _search_results.clear();
    _display_count = 0;
    if (_fs_table_frozen)
        _fs_table_thaw();
    _fs_release_table_items();
    if (file_result_table) {
        file_result_table->setSortingEnabled(false);
        // Switching Qt's sorting off also hides the header's arrow, which
        // the table's own sort keeps showing.
        file_result_table->horizontalHeader()->setSortIndicatorShown(true);
    }
    _filter_cancel->val.store(false);
    _search_roots_key = new_key;
    set_status(QStringLiteral("正在检索索引..."));

    if (roots_changed) {
        _cancel_build();
        _fs_partial_roots.clear();
        _pending_roots.clear();
        _fs_pending_build.clear();
        QStringList watch_roots;
        for (const QString& root : _query_roots) {
            if (force_reindex) {
                _file_index->create_pending(root, settings.show_all_files);
                _pending_roots.append(root);
            } else if (_file_index->cache_valid(root, settings.show_all_files)) {
                _file_index->mark_ready_mem(root, settings.show_all_files);
                _file_index->persist_ready_async(root);
                if (!_fs_start_usn_monitor_for(root))
                    watch_roots.append(root);
            } else if (!_file_index->is_ready(root)) {
                _pending_roots.append(root);
            }
        }
        if (!_pending_roots.isEmpty()) {
            _fs_index_start = wall_clock();
            _fs_index_elapsed = 0.0;
            _fs_index_drive_seconds.clear();
            _fs_pending_build = QSet<QString>(_pending_roots.begin(), _pending_roots.end());
            _fs_index_elapsed_finalized = false;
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
    _query_kind_index = index;
    _query_kind = FILE_TYPE_KIND[std::size_t(index)];
    settings.type_filter = index;
    try {
        _save_search_settings(host_.settings_file, settings);
    } catch (...) {
        _log_exc(QStringLiteral("_save_search_settings"));
    }
    if (host_.search_initialized && host_.search_initialized())
        start_file_search();
}

void FileSearchFeature::_start_background_prepare(bool force_reindex, qint64 seq)
{
    if (_pending_roots.isEmpty())
        return;
    _cancel_build();
    const QStringList roots = _pending_roots;
    if (roots.isEmpty())
        return;
    auto* thread = new FileBuildThread(_file_index.get(), roots, _fs_excluded_all(settings.excluded_dirs),
                                       settings.include_dirs, settings.show_all_files, force_reindex);
    _build_thread = thread;
    _build_seq = seq;
    connect(thread, &FileBuildThread::root_finished, this,
            safe_slot(QStringLiteral("FileSearchFeature._on_index_root_finished"),
                      [this, seq](const QString& root, qint64 count, double seconds) {
                          _on_index_root_finished(root, count, seq, seconds);
                      }));
    connect(thread, &FileBuildThread::partial_ready, this,
            safe_slot(QStringLiteral("FileSearchFeature._on_index_partial_ready"),
                      [this, seq](const QString& root) { _on_index_partial_ready(root, seq); }));
    connect(thread, &FileBuildThread::progress, this,
            safe_slot(QStringLiteral("FileSearchFeature._on_build_progress"),
                      [this, seq](qint64 count) { _on_build_progress(count, seq); }));
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QPointer<FileBuildThread> guard(thread);
    connect(thread, &QThread::finished, this, [this, guard, seq] { _build_thread_done(guard.data(), seq); });
    start_thread(thread);
}

void FileSearchFeature::_on_build_progress(qint64 count, qint64 seq)
{
    if (_build_stale(seq) || _fs_index_start <= 0)
        return;
    set_status(_build_progress_text(count, wall_clock() - _fs_index_start));
}

void FileSearchFeature::_on_index_partial_ready(const QString& root, qint64 seq)
{
    if (_build_stale(seq))
        return;
    _fs_partial_roots.insert(root);
    if (!_query_roots.contains(root) || _filter_in_flight())
        return;
    _start_filter_all();
}

void FileSearchFeature::_on_index_root_finished(const QString& root, qint64 count, qint64 seq, double seconds)
{
    if (_build_stale(seq))
        return;
    _fs_partial_roots.remove(root);
    _file_index->mark_ready_mem(root, settings.show_all_files, count);
    _file_index->persist_ready_async(root, count);
    if (!_fs_start_usn_monitor_for(root))
        _schedule_watch_register({root});
    _fs_checkpoint(root, 2);
    // Roots of one drive are timed from the drive's start: count the drive's time once.
    const QString drive = _fs_drive_of(root);
    const double seen = _fs_index_drive_seconds.value(drive, 0.0);
    if (seconds > seen) {
        _fs_index_elapsed += seconds - seen;
        _fs_index_drive_seconds.insert(drive, seconds);
    }
    _fs_pending_build.remove(root);
    if (_fs_pending_build.isEmpty()) {
        _fs_index_elapsed_finalized = true;
        if (host_.defer && host_.mem_release_self)
            host_.defer(600, host_.mem_release_self, QStringLiteral("fs_build_done_ws_trim"));
    }
    _start_filter_all();
}

void FileSearchFeature::_build_thread_done(FileBuildThread* sender, qint64 seq)
{
    if (sender && sender != _build_thread.data())
        return;
    if (_build_stale(seq))
        return;
    _build_thread = nullptr;
    _finish_query_if_done();
}

void FileSearchFeature::_fs_arm_build_watchdog()
{
    if (!_fs_watchdog_timer) {
        _fs_watchdog_timer = new QTimer(this);
        _fs_watchdog_timer->setSingleShot(false);
        _fs_watchdog_timer->setInterval(5000);
        connect(_fs_watchdog_timer, &QTimer::timeout, this,
                safe_slot(QStringLiteral("FileSearchFeature._fs_watchdog_tick"), [this] { _fs_watchdog_tick(); }));
    }
    _fs_watchdog_armed = true;
    _fs_watchdog_ticks = 0;
    if (!_fs_watchdog_timer->isActive())
        _fs_watchdog_timer->start(5000);
}

void FileSearchFeature::_fs_watchdog_tick()
{
    bool running = false;
    if (_build_thread) {
        try {
            running = _build_thread->isRunning();
        } catch (...) {
            _log_exc(QStringLiteral("FileSearchFeature._fs_watchdog_tick.isRunning"));
            running = false;
        }
        if (!running)
            _build_thread = nullptr;
    }
    if (!_build_thread && !_fs_pending_build.isEmpty()) {
        // The build ended without reporting these roots: take what it wrote.
        const QSet<QString> stuck = _fs_pending_build;
        for (const QString& root : stuck) {
            try {
                _file_index->mark_ready_mem(root, settings.show_all_files);
                _file_index->persist_ready_async(root);
            } catch (const std::exception&) {
                _log_exc(QStringLiteral("FileSearchFeature._fs_watchdog_tick"));
            }
            _fs_pending_build.remove(root);
        }
        _fs_index_elapsed_finalized = true;
        _start_filter_all();
    }
    ++_fs_watchdog_ticks;
    if ((!_build_thread && _fs_pending_build.isEmpty()) || _fs_watchdog_ticks >= 600) {
        if (_fs_watchdog_timer)
            _fs_watchdog_timer->stop();
        _fs_watchdog_armed = false;
    }
}

void FileSearchFeature::_cancel_build()
{
    if (!_build_thread || !_build_thread->isRunning())
        return;
    _build_thread->cancelled.store(true);
    _build_thread->wait(QDeadlineTimer(2000));
}

} // namespace brindle
