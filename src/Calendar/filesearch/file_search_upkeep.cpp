// Background upkeep of the page: the periodic and on-activation
// verification of the index, parking while the page is out of sight, and
// the watched WAL checkpoint after a root's build. The GUI thread never does
// checkpoint disk work: it dispatches and polls the store's state.
#include "Calendar/core/crash_log.h"
#include "Calendar/core/qt_alive.h"
#include "Calendar/core/safe_slot.h"
#include "Calendar/filesearch/file_search_feature.h"
#include "Calendar/filesearch/own_folders.h"
#include "search/file_build_thread.h"
#include "search/file_index_store.h"
#include "search/fs_usn_monitor_thread.h"
#include "search/index_verify_thread.h"

#include <QFileInfo>
#include <QTimer>

namespace brindle {

namespace file_search_upkeep_detail {

constexpr double kFirstPollMs = 2500;
constexpr double kNextPollMs = 1500;

// Runs one step of parking or resuming; an error is logged under `tag`.
template <class F>
void upkeep_step(const char* tag, F&& step)
{
    try {
        step();
    } catch (...) {
        _log_exc(QString::fromLatin1(tag));
    }
}

} // namespace file_search_upkeep_detail

using namespace file_search_upkeep_detail;

IndexVerifyThread* FileSearchFeature::_get_verify_worker()
{
    if (_qt_alive(_verify_thread))
        return _verify_thread.data();
    auto* worker = new IndexVerifyThread(_file_index.get());
    worker->setParent(this);
    connect(worker, &IndexVerifyThread::verify_finished, this,
            safe_slot(QStringLiteral("FileSearchFeature._on_index_verified"),
                      [this](int a, int r, int c, int s) { _on_index_verified(a, r, c, s); }));
    _verify_thread = worker;
    return worker;
}

IndexVerifyThread* FileSearchFeature::_start_index_verify()
{
    if (!_file_index)
        return nullptr;
    if (!host_.search_initialized || !host_.search_initialized())
        return nullptr;
    if (host_.page_shown && !host_.page_shown())
        return nullptr;
    if (host_.window_shown && !host_.window_shown())
        return nullptr;
    if (_build_thread)
        return nullptr;
    QStringList roots;
    for (const QString& r : _query_roots)
        if (_file_index->is_ready(r) && QFileInfo(r).isDir())
            roots.append(r);
    if (roots.isEmpty())
        return nullptr;
    IndexVerifyThread* worker = _get_verify_worker();
    if (worker->in_flight())
        return nullptr;
    worker->submit(_file_index.get(), roots, _fs_excluded_all(settings.excluded_dirs), settings.include_dirs,
                   settings.show_all_files);
    _fs_last_verify_ts = wall_clock();
    return worker;
}

void FileSearchFeature::_on_index_verified(int added, int removed, int changed, int)
{
    // Folders made while nothing watched (the program closed) are in the
    // index now: the monitors follow them from here on.
    if (added)
        for (const QPointer<FsUsnMonitorThread>& m : std::as_const(_fs_usn_monitors))
            if (_qt_alive(m))
                m->follow_new_folders();
    if (added || removed || changed)
        _post_fs_refresh();
}

void FileSearchFeature::_cancel_verify(bool wait)
{
    if (!_qt_alive(_verify_thread))
        return;
    if (!wait) {
        _verify_thread->request_cancel();
        return;
    }
    _verify_thread->request_cancel();
    _verify_thread->stop(3000);
    if (_verify_thread->isRunning())
        _verify_thread->setParent(nullptr);  // left to the exit gate, never destroyed running
    else
        delete _verify_thread.data();
    _verify_thread = nullptr;
}

void FileSearchFeature::_fs_verify_on_activate()
{
    if (!_file_index || _build_thread)
        return;
    if (wall_clock() - _fs_last_verify_ts < FS_ACTIVATE_VERIFY_MIN_GAP)
        return;
    _start_index_verify();
}

void FileSearchFeature::_fs_park()
{
    if (_fs_parked)
        return;
    _fs_parked = true;
    upkeep_step("fs_park_verify", [this] {
        if (_fs_verify_timer)
            _fs_verify_timer->stop();
    });
    upkeep_step("fs_park_cancel_verify", [this] { _cancel_verify(false); });
    // The change monitors keep running: they are cheap, and they alone see
    // what changes while the page is away. They write it into the index;
    // the resume's search shows it.
    try {
        if (host_.mem_release_self)
            host_.mem_release_self();
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("FileSearchFeature._fs_park"));
    }
}

void FileSearchFeature::_fs_resume()
{
    if (!_fs_parked)
        return;
    _fs_parked = false;
    if (host_.defer)
        host_.defer(0, [this] { _fs_resume_now(); }, QStringLiteral("fs_resume"));
}

void FileSearchFeature::_fs_resume_now()
{
    if (_fs_parked)
        return;
    upkeep_step("fs_resume_verify", [this] {
        if (_fs_verify_timer && !_fs_verify_timer->isActive())
            _fs_verify_timer->start();
    });
    const QStringList roots = _query_roots;
    for (const QString& root : roots)
        upkeep_step("fs_resume_usn", [this, &root] { _fs_start_usn_monitor_for(root); });
    if (host_.search_initialized && host_.search_initialized()) {
        // Whatever the monitors queued is in the index already: the search
        // below reads it, so the queue's row edits would only repeat it.
        _fs_pending_usn.clear();
        upkeep_step("fs_resume_search", [this] { start_file_search(); });
    }
}

void FileSearchFeature::_fs_checkpoint(const QString& root, int retry)
{
    if (!_file_index)
        return;
    QString partition;
    try {
        partition = FileIndexStore::_partition(root);
    } catch (...) {
        _log_exc(QStringLiteral("FileSearchFeature._fs_checkpoint._partition"));
        return;
    }
    try {
        _file_index->_release_mt_conn(partition);
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("FileSearchFeature._fs_checkpoint"));
    }
    try {
        _file_index->ckpt_dispatch(partition);
    } catch (...) {
        _log_exc(QStringLiteral("FileSearchFeature._fs_checkpoint.ckpt_dispatch"));
        return;
    }
    if (retry > 0 && host_.defer)
        host_.defer(kFirstPollMs, [this, root, partition, retry] { _fs_checkpoint_poll(root, partition, retry); },
                    QStringLiteral("fs_checkpoint_%1").arg(root));
}

void FileSearchFeature::_fs_checkpoint_poll(const QString& root, const QString& partition, int retry, int polls)
{
    if (!_file_index)
        return;
    std::optional<bool> state;
    try {
        state = _file_index->ckpt_state(partition);
    } catch (...) {
        _log_exc(QStringLiteral("FileSearchFeature._fs_checkpoint_poll"));
        return;
    }
    if (!state) {
        if (polls > 0 && host_.defer)
            host_.defer(kNextPollMs,
                        [this, root, partition, retry, polls] { _fs_checkpoint_poll(root, partition, retry, polls - 1); },
                        QStringLiteral("fs_checkpoint_%1").arg(root));
        return;
    }
    if (*state)
        _fs_checkpoint(root, retry - 1);
}

} // namespace brindle
