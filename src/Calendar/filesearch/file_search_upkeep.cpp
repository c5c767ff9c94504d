// Background upkeep of the page: the periodic and on-activation
// verification of the index, parking while the page is out of sight, and
// the watched WAL checkpoint after a root's build. The GUI thread never does
// checkpoint disk work: it dispatches and polls the store's state.
#include "Calendar/core/crash_log.h"
#include "Calendar/core/delete_once_ended.h"
#include "Calendar/core/exit_budget.h"
#include "Calendar/core/qt_alive.h"
#include "Calendar/core/safe_slot.h"
#include "Calendar/filesearch/file_search_feature.h"
#include "Calendar/filesearch/own_folders.h"
#include "search/file_build_thread.h"
#include "search/file_index_store.h"
#include "search/fs_usn_monitor_thread.h"
#include "search/index_paths.h"
#include "search/index_verify_thread.h"

#include <QTimer>

namespace brindle {

namespace file_search_upkeep_detail {

constexpr double kFirstPollMs = 2500;
constexpr double kNextPollMs = 1500;

// Runs one step of parking or resuming; an error is logged under `tag`.
template <class F> void upkeep_step(const char* tag, F&& step)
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
    if (_qt_alive(verify_thread_))
        return verify_thread_.data();
    auto* worker = new IndexVerifyThread(file_index_.get());
    worker->setParent(this);
    connect(worker, &IndexVerifyThread::verify_finished, this,
            safe_slot(QStringLiteral("FileSearchFeature._on_index_verified"), [this](int a, int r, int c, int s) {
                fs_verified_spells_.went_through();
                _on_index_verified(a, r, c, s);
            }));
    connect(worker, &IndexVerifyThread::write_failed, this,
            safe_slot(QStringLiteral("FileSearchFeature._on_index_write_failed"),
                      [this](const QString& root, const QString& cause, quint64 build) {
                          fs_verified_spells_.refused(root);
                          _on_index_write_failed(root, cause, build);
                      }));
    // Nothing of a root that was not there counts as verified.
    connect(worker, &IndexVerifyThread::root_not_walked, this,
            [this](const QString& root) { fs_verified_spells_.forget({root}); });
    verify_thread_ = worker;
    return worker;
}

IndexVerifyThread* FileSearchFeature::_start_index_verify()
{
    if (!file_index_)
        return nullptr;
    if (!host_.search_initialized || !host_.search_initialized())
        return nullptr;
    if (host_.page_shown && !host_.page_shown())
        return nullptr;
    if (host_.window_shown && !host_.window_shown())
        return nullptr;
    if (build_thread_)
        return nullptr;
    // A root its monitor has followed whole since it was last verified
    // holds every change already; the rest are walked.
    QStringList roots;
    QList<std::optional<MonitorCoverage::Spell>> spells;
    for (const QString& r : query_roots_) {
        if (!file_index_->is_ready(r))
            continue; // whether it is on disk now, the worker looks
        const std::optional<MonitorCoverage::Spell> spell = _fs_monitor_spell(r);
        if (fs_verified_spells_.covered(index_root_key(r), spell))
            continue;
        roots.append(r);
        spells.append(spell);
    }
    if (roots.isEmpty())
        return nullptr;
    IndexVerifyThread* worker = _get_verify_worker();
    if (worker->in_flight())
        return nullptr;
    fs_verified_spells_.dropped();
    for (qsizetype i = 0; i < roots.size(); ++i)
        fs_verified_spells_.walking(index_root_key(roots[i]), spells[i]);
    worker->submit(file_index_.get(), roots, _fs_excluded_all(settings_.excluded_dirs), settings_.include_dirs,
                   settings_.show_all_files);
    fs_last_verify_ts_ = wall_clock_();
    return worker;
}

std::optional<MonitorCoverage::Spell> FileSearchFeature::_fs_monitor_spell(const QString& root) const
{
    const QPointer<FsUsnMonitorThread> monitor = fs_usn_monitors_.value(_fs_drive_of(root));
    if (!_qt_alive(monitor))
        return std::nullopt;
    return monitor->coverage()->spell_of(index_root_key(root));
}

void FileSearchFeature::_on_index_verified(int added, int removed, int changed, int)
{
    // Folders made while nothing watched (the program closed) are in the
    // index now: the monitors follow them from here on.
    if (added)
        for (const QPointer<FsUsnMonitorThread>& m : std::as_const(fs_usn_monitors_))
            if (_qt_alive(m))
                m->follow_new_folders();
    // A verification that ended just before the page parked reports after
    // it: the index holds its changes and the resume searches it again.
    if (fs_parked_)
        return;
    if (added || removed || changed)
        _post_fs_refresh();
}

void FileSearchFeature::_cancel_verify(bool wait)
{
    fs_verified_spells_.dropped();
    if (!_qt_alive(verify_thread_))
        return;
    verify_thread_->request_cancel();
    if (!wait)
        return;
    verify_thread_->stop(_exit_capped_ms(3000));
    if (verify_thread_->isRunning()) {
        // Never destroyed running: it goes once it has ended.
        verify_thread_->setParent(nullptr);
        delete_once_ended(verify_thread_.data());
        _outlive(verify_thread_.data());
    } else {
        delete verify_thread_.data();
    }
    verify_thread_ = nullptr;
}

void FileSearchFeature::_fs_verify_on_activate()
{
    if (!file_index_ || build_thread_)
        return;
    if (wall_clock_() - fs_last_verify_ts_ < FS_ACTIVATE_VERIFY_MIN_GAP)
        return;
    _start_index_verify();
}

void FileSearchFeature::_fs_park()
{
    if (fs_parked_)
        return;
    fs_parked_ = true;
    // Back from parking, every root is walked once more.
    fs_verified_spells_.forget_all();
    upkeep_step("fs_park_verify", [this] {
        if (ui_.fs_verify_timer)
            ui_.fs_verify_timer->stop();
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
    if (!fs_parked_)
        return;
    fs_parked_ = false;
    if (host_.defer)
        host_.defer(
            0, [this] { _fs_resume_now(); }, QStringLiteral("fs_resume"));
}

void FileSearchFeature::_fs_resume_now()
{
    if (fs_parked_)
        return;
    upkeep_step("fs_resume_verify", [this] {
        if (ui_.fs_verify_timer && !ui_.fs_verify_timer->isActive())
            ui_.fs_verify_timer->start();
    });
    const QStringList roots = query_roots_;
    for (const QString& root : roots)
        upkeep_step("fs_resume_usn", [this, &root] { _fs_start_usn_monitor_for(root); });
    if (host_.search_initialized && host_.search_initialized()) {
        // Whatever the monitors queued is in the index already: the search
        // below reads it, so the queue's row edits would only repeat it.
        fs_pending_usn_.clear();
        upkeep_step("fs_resume_search", [this] { start_file_search(); });
    }
}

void FileSearchFeature::_fs_checkpoint(const QString& root, int retry)
{
    if (!file_index_)
        return;
    QString partition;
    try {
        partition = FileIndexStore::_partition(root);
    } catch (...) {
        _log_exc(QStringLiteral("FileSearchFeature._fs_checkpoint._partition"));
        return;
    }
    try {
        file_index_->_release_mt_conn(partition);
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("FileSearchFeature._fs_checkpoint"));
    }
    try {
        file_index_->ckpt_dispatch(partition);
    } catch (...) {
        _log_exc(QStringLiteral("FileSearchFeature._fs_checkpoint.ckpt_dispatch"));
        return;
    }
    if (retry > 0 && host_.defer)
        host_.defer(
            kFirstPollMs, [this, root, partition, retry] { _fs_checkpoint_poll(root, partition, retry); },
            QStringLiteral("fs_checkpoint_%1").arg(root));
}

void FileSearchFeature::_fs_checkpoint_poll(const QString& root, const QString& partition, int retry, int polls)
{
    if (!file_index_)
        return;
    std::optional<bool> state;
    try {
        state = file_index_->ckpt_state(partition);
    } catch (...) {
        _log_exc(QStringLiteral("FileSearchFeature._fs_checkpoint_poll"));
        return;
    }
    if (!state) {
        if (polls > 0 && host_.defer)
            host_.defer(
                kNextPollMs,
                [this, root, partition, retry, polls] { _fs_checkpoint_poll(root, partition, retry, polls - 1); },
                QStringLiteral("fs_checkpoint_%1").arg(root));
        return;
    }
    if (*state)
        _fs_checkpoint(root, retry - 1);
}

} // namespace brindle
