// What the page does when the index refuses a write or proves damaged:
// the roots touched wait for a build at the next search, the rows they list
// stay until then, and the status line says why.
#include "Calendar/core/safe_slot.h"
#include "Calendar/filesearch/file_search_feature.h"
#include "Calendar/filesearch/result_table.h"
#include "Calendar/filesearch/search_status_texts.h"
#include "search/file_index_store.h"
#include "search/index_failure_text.h"

#include <algorithm>

namespace brindle {

void FileSearchFeature::_on_index_write_failed(const QString& root_key, const QString& cause, quint64 build)
{
    if (!file_index_ || file_index_->build_of(root_key) != build)
        return;
    // The same refusal again (a monitor meeting the full disk the user's own
    // rename met) leaves the line as it stands: it says that already.
    const bool told = fs_update_failure_ == cause;
    fs_update_failure_ = cause;
    // However the search box reads next, its search checks the roots again.
    search_roots_key_.reset();
    if (_fs_rebuild_damaged())
        return;
    bool listed = false;
    for (const QString& root : query_roots_) {
        if (FileIndexStore::_key(root) != root_key)
            continue;
        listed = true;
        // Its rows stay listed, as those of a root being built.
        fs_partial_roots_.insert(root);
        file_index_->mark_stale(root);
    }
    if (!listed)
        file_index_->mark_stale(root_key);
    // A pass under way says it at its end.
    if (!_filter_in_flight() && !told)
        set_status(_fs_failure_text(display_count_));
}

void FileSearchFeature::_fs_note_unwritable(const QString& root)
{
    // Its whole rows are an index behind the disk; without them nothing of
    // the root is listed.
    const QString cause = index_read_only_cause();
    if (file_index_->rows_whole(root)) {
        fs_partial_roots_.insert(root);
        fs_update_failure_ = cause;
    } else {
        fs_build_failure_ = cause;
    }
    file_index_->mark_stale(root);
    // The next search looks again: the disk may be writable by then.
    search_roots_key_.reset();
}

void FileSearchFeature::_fs_watch_write_failed(const QString& root, const std::exception_ptr& error)
{
    const quint64 build = file_index_->build_of(root);
    file_index_->note_write_failure(root, error);
    _on_index_write_failed(FileIndexStore::_key(root), index_failure_cause(error), build);
}

QString FileSearchFeature::index_edit_failed(const QStringList& paths, const std::exception_ptr& error)
{
    const QString cause = index_failure_cause(error);
    if (!file_index_)
        return _update_failed_note(cause);
    // The rows the action took away are no longer shown.
    if (ui_.file_result_table)
        display_count_ = ui_.file_result_table->rowCount();
    QStringList roots;
    for (const QString& path : paths)
        for (const QString& root : _roots_of_path(path))
            if (!roots.contains(root))
                roots.append(root);
    for (const QString& root : std::as_const(roots)) {
        const quint64 build = file_index_->build_of(root);
        file_index_->note_write_failure(root, error);
        _on_index_write_failed(FileIndexStore::_key(root), cause, build);
    }
    return _update_failed_note(cause);
}

void FileSearchFeature::_fs_persist_ready(const QString& root, std::optional<qint64> count)
{
    // Heard on a thread of the store's, which the store waits for before
    // the page goes (unless a hung build left the store behind).
    const QPointer<FileSearchFeature> page(this);
    file_index_->persist_ready_async(root, count, [page](const QString& root_key, const QString& cause, quint64 build) {
        QObject* target = page.data();
        if (!target)
            return;
        QMetaObject::invokeMethod(target,
                                  safe_slot(QStringLiteral("FileSearchFeature._fs_persist_ready"),
                                            [page, root_key, cause, build] {
                                                if (page)
                                                    page->_on_index_write_failed(root_key, cause, build);
                                            }),
                                  Qt::QueuedConnection);
    });
}

QString FileSearchFeature::_fs_failure_text(int shown) const
{
    if (fs_build_failure_)
        return _build_failed_text(*fs_build_failure_, shown);
    if (fs_update_failure_)
        return _update_failed_text(*fs_update_failure_, shown);
    if (fs_read_failure_)
        return _filter_failed_text(*fs_read_failure_, shown);
    return {};
}

QString FileSearchFeature::_fs_line_unless_failed(const QString& line) const
{
    const QString failure = _fs_failure_text(display_count_);
    return failure.isEmpty() ? line : failure;
}

bool FileSearchFeature::_fs_rebuild_damaged()
{
    if (!file_index_)
        return false;
    if (file_index_->set_aside_noted_damage()) {
        _fs_search_after_set_aside();
        return true;
    }
    if (file_index_->has_noted_damage() && fs_damage_retries_left_ == 0) {
        fs_damage_retries_left_ = 40;
        _fs_retry_damaged_set_aside();
    }
    return false;
}

void FileSearchFeature::_fs_search_after_set_aside()
{
    fs_damage_retries_left_ = 0;
    // As at start-up: the damaged file is gone, and the search builds it anew.
    _fs_search_anew(QStringLiteral("索引文件已损坏，正在重新建立索引…"));
}

void FileSearchFeature::_fs_search_anew(const QString& line)
{
    search_roots_key_.reset();
    set_status(line);
    // On a clean turn: this may run in the dispatch of a worker's end.
    if (host_.defer)
        host_.defer(
            0, [this] { start_file_search(); }, QStringLiteral("fs_search_anew"));
    else
        start_file_search();
}

bool FileSearchFeature::_fs_root_lost(const QString& root) const
{
    return file_index_ && !file_index_->is_ready(root) && !fs_pending_build_.contains(root);
}

bool FileSearchFeature::_fs_rebuild_lost_roots()
{
    // A failure said stands for the rows it left; its next search builds them.
    if (fs_reset_pending_ || !_fs_failure_text(display_count_).isEmpty())
        return false;
    if (std::none_of(query_roots_.cbegin(), query_roots_.cend(), [this](const QString& r) { return _fs_root_lost(r); }))
        return false;
    _fs_search_anew(QStringLiteral("索引文件已不完整，正在重新建立索引…"));
    return true;
}

void FileSearchFeature::_fs_say_done(const QString& line)
{
    // The rows of a root the index lost are gone from it: a count of what
    // is left would read as the disk's.
    if (!_fs_rebuild_lost_roots())
        set_status(_fs_line_unless_failed(line));
}

void FileSearchFeature::_fs_retry_damaged_set_aside()
{
    // The thread that found the damage, or another reader, may hold the file
    // a moment longer; the rebuild must not wait for the user's next search.
    if (!host_.defer) {
        fs_damage_retries_left_ = 0;
        return;
    }
    host_.defer(
        500,
        [this] {
            if (file_index_ && file_index_->set_aside_noted_damage())
                _fs_search_after_set_aside();
            else if (file_index_ && file_index_->has_noted_damage() && --fs_damage_retries_left_ > 0)
                _fs_retry_damaged_set_aside();
            else
                fs_damage_retries_left_ = 0;
        },
        QStringLiteral("fs_rebuild_damaged_retry"));
}

} // namespace brindle
