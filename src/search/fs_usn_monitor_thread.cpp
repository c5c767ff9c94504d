#include "search/fs_usn_monitor_thread.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/search_support/file_kinds.h"
#include "Calendar/search_support/mft_record_reader.h"
#include "Calendar/search_support/path_policy.h"
#include "Calendar/search_support/search_constants.h"
#include "Calendar/search_support/self_dirs_cache.h"
#include "Calendar/search_support/size_time_text.h"
#include "Calendar/search_support/usn_journal.h"
#include "platform/fs_name_codec.h"
#include "platform/long_path_dir.h"
#include "platform/volume_io.h"
#include "search/file_build_thread.h"
#include "search/file_index_store.h"
#include "search/index_failure_text.h"
#include "search/index_paths.h"
#include "search/root_bounds.h"
#include "search/upkeep_row_writer.h"

#include <QSet>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindle {

namespace fs_usn_monitor_detail {

constexpr std::uint32_t kDirAttr = 0x10;
constexpr std::size_t kReadBuffer = 1 << 20;

QStringList with_own_folders(const QStringList& excluded)
{
    QStringList out = excluded;
    out += *_fs_self_dirs_cached();
    return out;
}

// Drops every cached folder at or under `old_path`: its paths are stale.
void forget_under(UsnDirCache& cache, const QString& old_path)
{
    const PathPolicy& policy = PathPolicy::current();
    const QString key = policy.case_fold(old_path);
    for (auto it = cache.begin(); it != cache.end();) {
        if (policy.path_under_nc(policy.case_fold(it.value()), key))
            it = cache.erase(it);
        else
            ++it;
    }
}

// The entry as the disk holds it now; one gone since its event is removed
// (its own removal, when it comes, changes nothing more).
void read_entry(UsnChangeRecord& rec)
{
    struct stat st { };
    if (!lstat_any_length(fs_encode(rec.full), &st)) {
        rec.kind = QStringLiteral("remove");
        rec.is_dir = false;
        return;
    }
    rec.is_dir = S_ISDIR(st.st_mode);
    rec.size = rec.is_dir ? 0 : qint64(st.st_size);
    rec.mtime = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
}

// The drive a monitor follows: "C:", or the mount point holding `drive`.
QString monitor_drive(const QString& drive)
{
    const PathPolicy& policy = PathPolicy::current();
    if (policy.is_windows())
        return _volume_drive_text(drive);
    const QString d = policy.drive_of(index_normal_path(drive));
    return d.isEmpty() ? drive : d;
}

} // namespace fs_usn_monitor_detail

using namespace fs_usn_monitor_detail;

FsUsnMonitorThread::FsUsnMonitorThread(const QString& drive, FileIndexStore* store,
                                       std::function<QStringList()> get_roots, const QStringList& excluded,
                                       const QStringList& includes, bool show_all, QObject* parent)
    : GuardedThread(parent), drive_(monitor_drive(drive)), store_(store), get_roots_(std::move(get_roots)),
      filter_(with_own_folders(excluded), includes), show_all_(show_all),
      wake_fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), upkeep_(store), watches_(std::make_shared<InotifyWatchTable>()),
      follow_(std::make_shared<BuildFollow>(watches_)), coverage_(std::make_shared<MonitorCoverage>(watches_))
{
    qRegisterMetaType<brindle::UsnChangeBatch>();
    clock_ = [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); };
}

void FsUsnMonitorThread::set_watch_budget(std::shared_ptr<InotifyWatchBudget> budget)
{
    watches_ = std::make_shared<InotifyWatchTable>(std::move(budget));
    follow_ = std::make_shared<BuildFollow>(watches_);
    coverage_ = std::make_shared<MonitorCoverage>(watches_);
}

double FsUsnMonitorThread::flush_wait(int waiting)
{
    return std::min(FLUSH_SECONDS_MOST, FLUSH_SECONDS + FLUSH_SECONDS_PER_RECORD * std::max(0, waiting - 1));
}

FsUsnMonitorThread::~FsUsnMonitorThread()
{
    cancel();
    wait();
    if (wake_fd_ >= 0)
        ::close(wake_fd_);
}

void FsUsnMonitorThread::wake() const
{
    if (wake_fd_ < 0)
        return;
    const std::uint64_t one = 1;
    (void)!::write(wake_fd_, &one, sizeof one);
}

int FsUsnMonitorThread::sleep_ms(std::optional<double> soon) const
{
    const double now = clock_();
    std::optional<double> due = upkeep_.next_due();
    if (!batch_.empty()) {
        // Just past the batch's wait, as flush_check() reads it.
        const double flush = last_write_ + flush_wait(batch_size()) + 0.001;
        due = due ? std::min(*due, flush) : flush;
    }
    if (soon)
        due = due ? std::min(*due, now + *soon) : now + *soon;
    if (!due)
        return -1;
    return int(std::clamp(std::ceil((*due - now) * 1000.0), 0.0, 3600000.0));
}

void FsUsnMonitorThread::refresh_roots()
{
    QStringList roots = get_roots_();
    // The mounts are read each time: a disk mounted inside a root since the
    // last turn changes which roots hold its paths.
    QStringList mounts = NestedRoots::mount_points();
    if (roots == roots_seen_ && mounts == mounts_seen_ && !roots.isEmpty())
        return;
    nested_ = NestedRoots(roots, mounts);
    if (mounts != mounts_seen_)
        bounds_.clear();
    mounts_seen_ = std::move(mounts);
    root_keys_.clear();
    first_of_key_.clear();
    for (const QString& root : roots) {
        const QString key = index_root_key(root);
        first_of_key_.push_back(int(root_keys_.indexOf(key)));
        if (first_of_key_.back() < 0)
            first_of_key_.back() = int(root_keys_.size());
        root_keys_.append(key);
    }
    roots_seen_ = std::move(roots);
}

std::shared_ptr<const RootBounds> FsUsnMonitorThread::bounds_of(const QString& root)
{
    std::shared_ptr<const RootBounds>& at = bounds_[index_root_key(root)];
    if (!at)
        at = std::make_shared<const RootBounds>(root);
    return at;
}

NestedRoots::Holding FsUsnMonitorThread::holding_roots(const QString& full)
{
    if (roots_seen_.isEmpty())
        refresh_roots();
    NestedRoots::Holding holding = nested_.holding(full);
    const auto again =
        std::remove_if(holding.begin(), holding.end(), [this](int i) { return first_of_key_[std::size_t(i)] != i; });
    holding.erase(again, holding.end());
    return holding;
}

FsUsnMonitorThread::BatchRoots FsUsnMonitorThread::holding_roots(const UsnChangeBatch& batch)
{
    BatchRoots roots;
    roots.reserve(batch.size());
    for (const UsnChangeRecord& rec : batch)
        roots.push_back(holding_roots(rec.full));
    return roots;
}

std::optional<QString> FsUsnMonitorThread::_root_for(const QString& full)
{
    const NestedRoots::Holding holding = holding_roots(full);
    if (holding.isEmpty())
        return std::nullopt;
    return root_keys_[holding.back()];
}

bool FsUsnMonitorThread::accepts(const QString& full, const QString& name, bool is_dir) const
{
    // The index only holds what the build would take; anything else (the
    // program's own folders above all) never reaches it.
    const quint32 attrs = name.startsWith(QLatin1Char('.')) ? 0x2u : 0u;
    return FileBuildThread::_accept(filter_, full, name, is_dir, attrs, show_all_);
}

std::pair<QString, std::optional<QString>> FsUsnMonitorThread::_classify(std::uint32_t reason, std::uint64_t file_ref,
                                                                         std::uint64_t parent_ref, const QString& name,
                                                                         VolumeDevice& h, UsnDirCache& cache,
                                                                         const QString& dl)
{
    if (reason & _USN_REASON_RENAME_OLD_NAME)
        return {QStringLiteral("remove"), _usn_resolve_path(h, file_ref, parent_ref, name, dl, cache)};
    if (reason & (_USN_REASON_RENAME_NEW_NAME | _USN_REASON_FILE_CREATE))
        return {QStringLiteral("add"), std::nullopt};
    if (reason & _USN_REASON_FILE_DELETE)
        return {QStringLiteral("remove"), std::nullopt};
    if (reason & (_USN_REASON_DATA_EXTEND | _USN_REASON_DATA_OVERWRITE | _USN_REASON_DATA_TRUNCATION))
        return {QStringLiteral("add"), std::nullopt};
    return {QString(), std::nullopt};
}

void FsUsnMonitorThread::add_record(UsnChangeRecord rec, bool look)
{
    const PathPolicy& policy = PathPolicy::current();
    const QString prefix = policy.join_dir_name(policy.parent_of(rec.full), QString());
    if (!accepts(rec.full, rec.full.mid(prefix.size()), rec.is_dir))
        return;
    // A file written in many pieces is one change: its last record says
    // what it now is. Folders keep every record, as a removal of one takes
    // its subtree with it.
    if (!rec.is_dir) {
        const auto at = file_at_.constFind(rec.full);
        if (at != file_at_.cend()) {
            batch_[*at].kind.clear();
            ++replaced_;
        }
        file_at_.insert(rec.full, batch_.size());
    }
    batch_.push_back(std::move(rec));
    look_.push_back(look);
}

UsnChangeBatch FsUsnMonitorThread::take_batch()
{
    UsnChangeBatch out;
    out.reserve(std::size_t(batch_size()));
    for (std::size_t i = 0; i < batch_.size(); ++i) {
        if (batch_[i].kind.isEmpty())
            continue;
        if (look_[i])
            read_entry(batch_[i]);
        out.push_back(std::move(batch_[i]));
    }
    drop_batch();
    return out;
}

void FsUsnMonitorThread::drop_batch()
{
    batch_.clear();
    look_.clear();
    file_at_.clear();
    replaced_ = 0;
}

BuildFollow::State FsUsnMonitorThread::follow_state(const QString& root_key)
{
    const BuildFollow::State state = follow_->state_of(root_key);
    if (state != BuildFollow::State::dropped || !store_->is_ready(root_key))
        return state;
    follow_->follow_again(root_key);
    return BuildFollow::State::followed;
}

FsUsnMonitorThread::WriteNow FsUsnMonitorThread::hold_building(UsnChangeBatch batch)
{
    if (roots_seen_.isEmpty())
        refresh_roots();
    WriteNow now;
    now.records.reserve(batch.size());
    now.roots.reserve(batch.size());
    // Each root's build state, asked once a batch.
    std::vector<std::optional<BuildFollow::State>> states(std::size_t(root_keys_.size()));
    for (UsnChangeRecord& rec : batch) {
        const NestedRoots::Holding holding = holding_roots(rec.full);
        NestedRoots::Holding written;
        for (int i : holding) {
            const QString& root = root_keys_[i];
            std::optional<BuildFollow::State>& state = states[std::size_t(i)];
            if (!state)
                state = follow_state(root);
            if (*state == BuildFollow::State::followed) {
                written.push_back(i);
                continue;
            }
            // A failed build's changes go: the next build walks the root anew.
            if (*state == BuildFollow::State::dropped || resync_at_release_.contains(root))
                continue;
            if (held_count_ >= held_cap_) {
                held_count_ -= int(held_.take(root).size());
                resync_at_release_.insert(root);
                continue;
            }
            held_[root].push_back(rec);
            ++held_count_;
        }
        if (holding.isEmpty() || !written.isEmpty()) {
            now.records.push_back(std::move(rec));
            now.roots.push_back(written);
        }
    }
    for (auto it = held_.begin(); it != held_.end();) {
        if (follow_->state_of(it.key()) == BuildFollow::State::dropped) {
            held_count_ -= int(it.value().size());
            it = held_.erase(it);
        } else {
            ++it;
        }
    }
    return now;
}

void FsUsnMonitorThread::release_committed(const QStringList& keys)
{
    if (keys.isEmpty())
        return;
    // The batch's records came before the build asked: they go in first.
    write_out(hold_building(take_batch()));
    last_write_ = clock_();
    for (const QString& key : keys) {
        refused_.remove(key);
        if (resync_at_release_.remove(key)) {
            refresh_roots();
            for (const QString& root : std::as_const(roots_seen_))
                if (index_root_key(root) == key)
                    _resync_root(root);
        } else {
            UsnChangeBatch kept = held_.take(key);
            held_count_ -= int(kept.size());
            if (!kept.empty())
                _write_batch(kept, key);
        }
        // A refused write leaves the root's build unfinished: it is not announced.
        follow_->released(key, refused_.take(key));
    }
}

void FsUsnMonitorThread::write_out(WriteNow batch)
{
    if (int(batch.records.size()) >= BULK_THRESHOLD) {
        write_into(batch.records, batch.roots);
        emit usn_bulk();
    } else if (!batch.records.empty()) {
        apply_and_emit(std::move(batch.records), batch.roots);
    }
}

void FsUsnMonitorThread::flush_check()
{
    const double now = clock_();
    upkeep_.tend(now);
    if (batch_.empty())
        return;
    if (batch_size() >= FLUSH_RECORDS || now - last_write_ > flush_wait(batch_size())) {
        write_out(hold_building(take_batch()));
        last_write_ = now;
    }
}

void FsUsnMonitorThread::drain()
{
    if (!batch_.empty())
        write_out(hold_building(take_batch()));
    upkeep_.close();
}

void FsUsnMonitorThread::work()
{
    // However it ends, no build waits on it and nothing is watched any longer.
    struct EndFollow {
        FsUsnMonitorThread& monitor;
        ~EndFollow()
        {
            monitor.coverage_->end();
            monitor.follow_->end();
            monitor.watches_->close();
        }
    } end_follow{*this};
    // The store's wish for a file free wakes the loop, which then lets go of
    // the kept connection.
    struct StoreWake {
        FileIndexStore* store;
        int token;
        ~StoreWake()
        {
            if (store)
                store->stop_listening_for_file_wanted_free(token);
        }
    } store_wake{store_, store_ ? store_->listen_for_file_wanted_free([this] { wake(); }) : 0};
    run_monitor();
}

void FsUsnMonitorThread::run_monitor()
{
    std::unique_ptr<VolumeDevice> h;
    std::uint64_t journal_id = 0;
    std::int64_t start_usn = 0;
    QString init_error;
    try {
        h = _usn_open_volume(drive_);
        std::tie(journal_id, start_usn) = _usn_query_journal(*h);
    } catch (const std::exception& e) {
        h.reset();
        init_error = QString::fromUtf8(e.what());
    }
    last_write_ = clock_();
    if (h) {
        if (run_journal(*h, journal_id, start_usn))
            return;
        // A journal that is present but not active (every Linux driver) is
        // no journal: follow the folders instead.
        init_error = QStringLiteral("read USN journal failed: %1").arg(win_error::JOURNAL_NOT_ACTIVE);
        h.reset();
    }
    if (!inotify_allowed_) {
        emit usn_failed(QStringLiteral("usn init: %1").arg(init_error));
        return;
    }
    QString error;
    if (!run_inotify(&error))
        emit usn_failed(QStringLiteral("usn init: %1").arg(error.isEmpty() ? init_error : error));
}

bool FsUsnMonitorThread::run_journal(VolumeDevice& h, std::uint64_t journal_id, std::int64_t start_usn)
{
    UsnDirCache cache;
    std::vector<unsigned char> buf(kReadBuffer);
    bool first_read = true;
    while (!cancelled_.load()) {
        refresh_roots();
        const QStringList asked = follow_->committed_keys();
        std::pair<std::uint64_t, std::uint32_t> got;
        try {
            got = _usn_read_journal(h, journal_id, start_usn, buf);
        } catch (const VolumeError& e) {
            if (first_read && e.code() == win_error::JOURNAL_NOT_ACTIVE && inotify_allowed_)
                return false;
            emit usn_failed(QStringLiteral("usn read: %1").arg(QString::fromUtf8(e.what())));
            break;
        }
        first_read = false;
        start_usn = std::int64_t(got.first);
        if (got.second <= 8) {
            release_committed(asked); // the journal is read to its end
            upkeep_.tend(clock_());
            QThread::msleep(50);
            continue;
        }
        auto walk = _iter_usn_records(buf, got.second);
        while (std::optional<UsnRecord> r = walk.next()) {
            if (cancelled_.load())
                break;
            const bool is_dir = r->fattr & kDirAttr;
            auto [kind, payload] = _classify(r->reason, r->file_ref, r->parent_ref, r->name, h, cache, drive_);
            if (kind.isEmpty())
                continue;
            if (kind == QLatin1String("remove")) {
                std::optional<QString> path = payload;
                if (!path)
                    path = _usn_resolve_path(h, r->file_ref, r->parent_ref, r->name, drive_, cache);
                if (!path)
                    continue;
                if (is_dir)
                    forget_under(cache, *path); // later changes must not resolve to the old path
                if (!_under_root(*path))
                    continue;
                add_record({QStringLiteral("remove"), *path, std::nullopt, is_dir, 0, 0.0});
                continue;
            }
            const auto full = _usn_resolve_path(h, r->file_ref, r->parent_ref, r->name, drive_, cache);
            if (!full || !_under_root(*full))
                continue;
            if (is_dir && (r->reason & _USN_REASON_RENAME_NEW_NAME)) {
                add_record({QStringLiteral("rescan"), *full, std::nullopt, true, 0, 0.0});
                continue;
            }
            const FileNameMeta meta = _mft_record_meta(h, r->file_ref);
            add_record({QStringLiteral("add"), *full, std::nullopt, is_dir, qint64(meta.size), meta.mtime});
        }
        flush_check();
    }
    drain();
    return true;
}

void FsUsnMonitorThread::_apply_and_emit(UsnChangeBatch batch)
{
    const BatchRoots roots = holding_roots(batch);
    apply_and_emit(std::move(batch), roots);
}

void FsUsnMonitorThread::apply_and_emit(UsnChangeBatch batch, const BatchRoots& roots)
{
    const QSet<QString> failed = write_into(batch, roots);
    if (failed.isEmpty()) {
        emit usn_results(batch);
        return;
    }
    // The list shows what the index holds: changes it refused are not shown.
    UsnChangeBatch kept;
    for (const UsnChangeRecord& rec : batch) {
        const auto root = _root_for(rec.full);
        if (root && !failed.contains(*root))
            kept.push_back(rec);
    }
    if (!kept.empty())
        emit usn_results(kept);
}

void FsUsnMonitorThread::_resync_roots()
{
    for (const QString& root : get_roots_()) {
        const QString normal = index_normal_path(root);
        if (!_under_root(normal) || PathPolicy::current().drive_of(normal) != drive_)
            continue;
        const QString key = index_root_key(root);
        const BuildFollow::State state = follow_state(key);
        if (state == BuildFollow::State::dropped)
            continue;
        if (state != BuildFollow::State::followed) {
            // Being built: walked again once its rows are committed.
            held_count_ -= int(held_.take(key).size());
            resync_at_release_.insert(key);
            continue;
        }
        _resync_root(root);
    }
}

void FsUsnMonitorThread::_resync_root(const QString& root)
{
    resync_under(root, index_normal_path(root));
}

bool FsUsnMonitorThread::resync_under(const QString& root, const QString& path)
{
    const quint64 build = store_->build_of(root);
    try {
        IndexConn conn = store_->write_conn(root);
        const qint64 rid = FileIndexStore::_ensure_root(*conn, root, store_->show_all_of(root));
        int changes = 0;
        if (path != index_normal_path(root)) {
            // The folder's own row too: a loop has none, the folder a loop's
            // bind leaves has one again.
            const std::shared_ptr<const RootBounds> bounds = bounds_of(root);
            const QString parent = PathPolicy::current().parent_of(path);
            if (std::shared_ptr<const WalkChain> chain = bounds->chain_to(parent))
                changes += list_again(*conn, rid, *bounds, {parent, std::move(chain)}, nullptr);
        }
        changes += _rescan_subtree(*conn, rid, root, path);
        if (changes == 0 && path != index_normal_path(root))
            return false;
        FileIndexStore::refresh_root_count(*conn, rid);
        conn->commit();
        return true;
    } catch (...) {
        _log_exc(QStringLiteral("FsUsnMonitor._resync_roots"));
        note_failure(index_root_key(root), nullptr, build);
        return false;
    }
}

void FsUsnMonitorThread::note_failure(const QString& root_key, SqliteConnection* conn, quint64 build)
{
    const std::exception_ptr error = std::current_exception();
    if (conn) {
        try {
            conn->rollback();
        } catch (const std::exception&) {
            _log_exc(QStringLiteral("FsUsnMonitor._write_batch.rollback"));
        }
    }
    store_->note_write_failure(root_key, error, conn);
    coverage_->renew(root_key); // what it refused is not in the index
    refused_.insert(root_key, index_failure_cause(error));
    emit write_failed(root_key, refused_.value(root_key), build);
}

QSet<QString> FsUsnMonitorThread::_write_batch(UsnChangeBatch& batch, const std::optional<QString>& only)
{
    if (!only)
        return write_into(batch, holding_roots(batch));
    RootGroups groups{{*only, {}}};
    for (UsnChangeRecord& rec : batch)
        groups.front().second.push_back(&rec);
    return write_groups(groups);
}

QSet<QString> FsUsnMonitorThread::write_into(UsnChangeBatch& batch, const BatchRoots& roots)
{
    std::vector<std::vector<UsnChangeRecord*>> by_root(std::size_t(root_keys_.size()));
    std::vector<int> order;
    for (std::size_t r = 0; r < batch.size(); ++r) {
        for (int i : roots[r]) {
            std::vector<UsnChangeRecord*>& records = by_root[std::size_t(i)];
            if (records.empty())
                order.push_back(i);
            records.push_back(&batch[r]);
        }
    }
    // Outer roots first: what a record tells is the write of the root it is
    // listed under.
    std::stable_sort(order.begin(), order.end(),
                     [this](int a, int b) { return root_keys_[a].size() < root_keys_[b].size(); });
    RootGroups groups;
    groups.reserve(order.size());
    for (int i : order)
        groups.emplace_back(root_keys_[i], std::move(by_root[std::size_t(i)]));
    return write_groups(groups);
}

QSet<QString> FsUsnMonitorThread::write_groups(const RootGroups& groups)
{
    QSet<QString> failed;
    const PathPolicy& policy = PathPolicy::current();
    for (const auto& [root, records] : groups) {
        SqliteConnection* conn = nullptr;
        const quint64 build = store_->build_of(root);
        try {
            conn = &upkeep_.get(root, clock_());
            UpkeepRowWriter rows(*conn, root, store_->show_all_of(root), upkeep_.folder_ids());
            const qint64 rid = rows.root_id();
            for (UsnChangeRecord* rec : records) {
                const QString dir = policy.parent_of(rec->full);
                const QString name = rec->full.mid(policy.join_dir_name(dir, QString()).size());
                rows.touch(dir);
                if (rec->kind == QLatin1String("rescan")) {
                    // A moved-in folder also gets its own row in its parent.
                    struct stat st { };
                    const double mtime = lstat_any_length(fs_encode(rec->full), &st)
                        ? double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9
                        : 0.0;
                    rows.put(dir, name, 0, qint64(_ms(mtime)), KIND_FOLDER, *rec);
                    _rescan_subtree(*conn, rid, root, rec->full);
                    rows.folders_changed();
                } else if (rec->kind == QLatin1String("add")) {
                    rows.put(dir, name, rec->size, qint64(_ms(rec->mtime)), _classify_kind(name, rec->is_dir), *rec);
                } else if (rec->is_dir) {
                    FileIndexStore::delete_subtree(*conn, rid, rec->full);
                    rows.folders_changed();
                    rec->edit = UsnChangeRecord::IndexEdit::subtree_removed;
                } else {
                    rows.remove_file(dir, name, *rec);
                }
            }
            for (const qint64 folder : rows.touched_folders())
                upkeep_.note_unsigned(folder);
            upkeep_.clear_signatures(clock_());
            const qint64 ticket = store_->change_commit_begins();
            try {
                conn->commit();
            } catch (...) {
                store_->change_commit_ends();
                throw;
            }
            store_->change_commit_ends();
            for (UsnChangeRecord* rec : records)
                rec->stamp = ticket;
        } catch (...) {
            _log_exc(QStringLiteral("FsUsnMonitor._write_batch"));
            note_failure(root, conn, build);
            upkeep_.drop();
            failed.insert(root);
        }
        // The log is folded back by the kept connection's own checkpoints
        // (at UpkeepConnection::LOG_PAGES), the store's, and when the
        // monitor ends: a page changed by many batches, quiet spells between
        // them or not, is written back once.
    }
    return failed;
}

int FsUsnMonitorThread::_rescan_subtree(SqliteConnection& conn, qint64 rid, const QString& root, const QString& path)
{
    const std::shared_ptr<const RootBounds> held = bounds_of(root);
    const RootBounds& bounds = *held;
    // A folder another file system is mounted on holds nothing of the root's.
    if (bounds.beyond(path))
        return int(FileIndexStore::delete_below(conn, rid, path).size());
    const std::shared_ptr<const WalkChain> top = bounds.chain_to(path);
    if (!top) {
        // A loop (a bind of an ancestor): no walk lists it, nor its own row.
        if (bounds.loops_at(path))
            return int(FileIndexStore::delete_subtree(conn, rid, path).size());
        // Gone since: it holds nothing now.
        const DirSyncResult r = FileIndexStore::sync_dir(conn, rid, path, {}, FileIndexStore::dir_sig({}), false);
        return r.added + r.removed + r.changed;
    }
    std::vector<ChainedFolder> stack{{path, top}};
    int count = 0;
    int changes = 0;
    while (!stack.empty() && !cancelled_.load()) {
        const ChainedFolder folder = std::move(stack.back());
        stack.pop_back();
        changes += list_again(conn, rid, bounds, folder, &stack);
        // A large root is walked in many turns: another writer waiting goes
        // between two folders. The rest goes with the caller's commit, so a
        // batch of many new folders (an unpack) is one commit, not one each.
        if (++count % 500 == 0 || conn.others_waiting())
            conn.commit();
    }
    return changes;
}

int FsUsnMonitorThread::list_again(SqliteConnection& conn, qint64 rid, const RootBounds& bounds,
                                   const ChainedFolder& folder, std::vector<ChainedFolder>* subdirs)
{
    DirChildren children;
    try {
        children = FileIndexStore::scan_dir(folder.path, show_all_, bounds, *folder.chain);
    } catch (...) {
        return 0;
    }
    int changes = 0;
    // Only what the build would take, as for every other change.
    DirChildren kept;
    for (auto& [full, e] : children) {
        if (!accepts(full, e.name, e.is_dir))
            continue;
        if (e.other_fs && FileIndexStore::holds_below(conn, rid, full))
            changes += int(FileIndexStore::delete_below(conn, rid, full).size());
        else if (e.is_dir && !e.other_fs && subdirs)
            subdirs->push_back(RootBounds::below(folder, full, e.dev, e.ino));
        kept.emplace_back(full, e);
    }
    // A write the index refuses reaches the caller, which tells it.
    const DirSyncResult r =
        FileIndexStore::sync_dir(conn, rid, folder.path, kept, FileIndexStore::dir_sig(kept), false);
    return changes + r.added + r.removed + r.changed;
}

} // namespace brindle

#include "moc_fs_usn_monitor_thread.cpp"
