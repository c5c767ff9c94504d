#include "search/fs_usn_monitor_thread.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/search_support/path_policy.h"
#include "Calendar/search_support/self_dirs_cache.h"
#include "platform/fs_name_codec.h"
#include "platform/long_path_dir.h"
#include "search/file_index_store.h"
#include "search/index_paths.h"
#include "search/mount_points_watch.h"
#include "search/root_bounds.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace brindle {

namespace fs_usn_monitor_inotify_detail {

constexpr int kGatherMs = 20;

} // namespace fs_usn_monitor_inotify_detail

using namespace fs_usn_monitor_inotify_detail;

bool FsUsnMonitorThread::run_inotify(QString* error)
{
    const int fd = watches_->fd();
    if (fd < 0) {
        *error = QStringLiteral("inotify_init1 failed: %1").arg(watches_->init_error());
        return false;
    }
    const PathPolicy& policy = PathPolicy::current();
    InotifyWatchTable& watches = *watches_;
    const auto own = _fs_self_dirs_cached();
    auto is_own = [&](const QString& p) {
        for (const QString& o : *own)
            if (policy.path_under_nc(policy.case_fold(p), policy.case_fold(o)))
                return true;
        return false;
    };
    // Watches the indexed folders of roots on this drive not yet covered,
    // shallowest first. A root being built is watched by its walk and
    // covered here once its rows are in.
    QSet<QString> covered;
    // Roots whose folders the index could not list: only their top is
    // followed until a later pass lists them.
    QSet<QString> unlisted;
    // Per covered root, the mount it lay on: a disk mounted onto it or taken
    // from under it since makes it another folder.
    QHash<QString, MountEntry> root_mounts;
    const auto mount_under = [](const QString& root) {
        return mount_holding(PathPolicy::current().mount_table(), QFileInfo(root).canonicalFilePath());
    };
    // `catch_up`: a folder watched only now is listed again as well, for
    // what changed in it between the index learning of it and its watch.
    auto cover_roots = [&](bool catch_up) {
        const QStringList roots = get_roots_();
        // A root the query no longer has: its changes are not followed from
        // now on, and it is covered anew once it is back.
        QSet<QString> keys, normals;
        for (const QString& root : roots) {
            keys.insert(index_root_key(root));
            normals.insert(index_normal_path(root));
        }
        coverage_->keep_only(keys);
        for (auto it = covered.begin(); it != covered.end();) {
            if (normals.contains(*it)) {
                ++it;
                continue;
            }
            root_mounts.remove(*it);
            it = covered.erase(it);
        }
        for (const QString& root : roots) {
            const QString normal = index_normal_path(root);
            if (covered.contains(normal) || policy.drive_of(normal) != drive_
                || follow_state(index_root_key(root)) != BuildFollow::State::followed)
                continue;
            QStringList dirs{normal};
            const bool late = unlisted.contains(normal);
            const MountEntry mount = mount_under(normal);
            const std::shared_ptr<const RootBounds> bounds = bounds_of(normal);
            const quint64 misses = coverage_->misses_now();
            try {
                dirs += store_->all_folders_ro(root, 1 << 30);
                covered.insert(normal);
                root_mounts.insert(normal, mount);
                unlisted.remove(normal);
            } catch (const std::exception&) {
                _log_exc_once(QStringLiteral("FsUsnMonitorThread.run_inotify"));
                unlisted.insert(normal);
            }
            std::stable_sort(dirs.begin(), dirs.end(), [&](const QString& a, const QString& b) {
                return policy.depth_of(a) < policy.depth_of(b);
            });
            // A folder a file system is mounted on since the index listed it
            // is not watched into.
            for (const QString& d : dirs)
                if (!is_own(d) && filter_.descend(index_root_key(d)) && !bounds->beyond(d) && watches.add(d)
                    && (catch_up || late))
                    add_record({QStringLiteral("rescan"), d, std::nullopt, true, 0, 0.0});
            if (!unlisted.contains(normal))
                coverage_->whole(index_root_key(root), misses);
        }
    };
    // A new or moved-in folder: watch its whole subtree now, before it
    // fills, as far as the walk of `root` goes.
    auto watch_subtree = [&](const QString& root, const QString& top) {
        const std::shared_ptr<const RootBounds> bounds = bounds_of(root);
        std::vector<ChainedFolder> stack;
        if (std::shared_ptr<const WalkChain> chain = bounds->chain_to(top))
            stack.push_back({top, std::move(chain)});
        while (!stack.empty()) {
            const ChainedFolder folder = std::move(stack.back());
            stack.pop_back();
            const QString& d = folder.path;
            if (is_own(d) || !filter_.descend(index_root_key(d)) || !watches.add_replacing(d))
                continue;
            for (const auto& [full, e] : FileIndexStore::scan_dir(d, true, *bounds, *folder.chain))
                if (e.is_dir && !e.other_fs)
                    stack.push_back(RootBounds::below(folder, full, e.dev, e.ino));
        }
    };
    // The roots a new folder is walked in: each that holds it.
    auto watch_new_folder = [&](const QString& full) {
        for (int i : holding_roots(full))
            watch_subtree(roots_seen_[i], full);
    };
    // A root whose disk was mounted or taken away is walked again at once:
    // its rows become what the folder holds now, then the page refilters.
    // So is a folder inside a root that a disk was mounted on (what the
    // root held there goes) or taken from (what it holds is the root's).
    MountPointsWatch mounts;
    // `moved`: the mount points that appeared or went.
    auto follow_remounts = [&](const QStringList& moved) {
        if (!moved.isEmpty())
            refresh_roots(); // the walks' bounds as the table stands now
        bool walked = false;
        for (const QString& root : get_roots_()) {
            const QString normal = index_normal_path(root);
            const QString key = index_root_key(root);
            const BuildFollow::State state = follow_state(key);
            if (state != BuildFollow::State::followed) {
                // Being built from the table as it stood: walked again once in.
                if (state != BuildFollow::State::dropped)
                    for (const QString& point : moved)
                        if (policy.path_under_nc(index_root_key(point), key))
                            resync_at_release_.insert(key);
                continue;
            }
            const auto was = root_mounts.constFind(normal);
            if (was == root_mounts.cend())
                continue;
            const MountEntry now = mount_under(normal);
            if (now.mount_point != was->mount_point || now.fs_id != was->fs_id || now.fs_root != was->fs_root) {
                // Watched before it is walked, so nothing made on the new
                // disk meanwhile goes unseen; a root now on another drive is
                // left to that drive's monitor.
                watches.drop_under(normal);
                if (policy.drive_of(normal) == drive_) {
                    root_mounts.insert(normal, now);
                    watch_subtree(normal, normal);
                    coverage_->renew(key);
                } else {
                    root_mounts.remove(normal);
                    covered.remove(normal);
                    coverage_->lost(key);
                }
                _resync_root(root);
                walked = true;
                continue;
            }
            for (const QString& point : moved) {
                if (index_root_key(point) == key || !policy.path_under_nc(index_root_key(point), key))
                    continue;
                // What was watched there named the folder before; the same
                // folders still watched under other paths keep their watch.
                watches.drop_under(point);
                watch_subtree(normal, point);
                coverage_->renew(key);
                walked = resync_under(root, point) || walked;
            }
        }
        if (walked) {
            emit usn_bulk();
            cover_roots(false);
        }
    };
    cover_roots(false);
    watching_.store(true);
    std::vector<char> buf(64 * 1024);
    // A read this much short of the buffer took every event queued.
    const ssize_t drained_below = ssize_t(buf.size() - sizeof(inotify_event) - NAME_MAX - 1);
    // Roots the index could not list yet, and a mount table that cannot be
    // watched, are looked at again this often; nothing else runs on a timer.
    constexpr double kLookAgainSeconds = 0.5;
    // Rows of builds the monitor released: their roots are covered now.
    const auto release = [&](const QStringList& asked) {
        release_committed(asked);
        if (!asked.isEmpty())
            cover_roots(false);
    };
    while (!cancelled_.load()) {
        pollfd p[5] = {{fd, POLLIN, 0},
                       {wake_fd_, POLLIN, 0},
                       {follow_->wake_fd(), POLLIN, 0},
                       {mounts.fd(), POLLPRI, 0},
                       {upkeep_.gone_fd(), POLLIN, 0}};
        const bool look_again = !unlisted.isEmpty() || mounts.fd() < 0;
        ::poll(p, 5, sleep_ms(look_again ? std::optional<double>(kLookAgainSeconds) : std::nullopt));
        if (p[1].revents & POLLIN) {
            std::uint64_t count = 0;
            (void)!::read(wake_fd_, &count, sizeof count);
        }
        if ((p[1].revents | p[4].revents) & POLLIN)
            upkeep_.tend(clock_());
        follow_->drain();
        // Builds that asked before this read: every change they made is
        // read once the queue is empty.
        const QStringList asked = follow_->committed_keys();
        refresh_roots();
        const bool recover = recover_.exchange(false);
        if (recover)
            covered.clear(); // every root again: watched folders are skipped
        const bool remounted = mounts.fd() < 0 || (p[3].revents & (POLLPRI | POLLERR));
        if (recover || remounted)
            follow_remounts(mounts.fd() < 0 ? mounts.changed() : mounts.reread());
        if (recover || remounted || roots_moved_.exchange(false) || !unlisted.isEmpty())
            cover_roots(recover); // roots added to the query later
        const bool was_quiet = batch_.empty();
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n <= 0) {
            flush_check();
            release(asked);
            continue;
        }
        bool overflow = false;
        bool unmounted = false;
        for (ssize_t off = 0; off + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buf.data() + off);
            off += ssize_t(sizeof(inotify_event) + ev->len);
            if (ev->mask & IN_Q_OVERFLOW) {
                overflow = true;
                continue;
            }
            unmounted = unmounted || (ev->mask & IN_UNMOUNT);
            if (ev->mask & IN_IGNORED) {
                watches.forget(ev->wd);
                continue;
            }
            if (ev->len == 0)
                continue;
            const QString name = fs_decode(ev->name);
            const bool is_dir = ev->mask & IN_ISDIR;
            // The change holds under every path its folder is watched by.
            for (const QString& dir : watches.paths_of(ev->wd)) {
                const QString full = policy.join_dir_name(dir, name);
                if (!_under_root(full))
                    continue;
                if (ev->mask & (IN_DELETE | IN_MOVED_FROM)) {
                    if (is_dir)
                        watches.drop_under(full);
                    add_record({QStringLiteral("remove"), full, std::nullopt, is_dir, 0, 0.0});
                } else if (is_dir && (ev->mask & (IN_CREATE | IN_MOVED_TO))) {
                    watch_new_folder(full);
                    add_record({QStringLiteral("rescan"), full, std::nullopt, true, 0, 0.0});
                } else if (ev->mask & (IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE | IN_MODIFY)) {
                    // A file's create, writes and close come as many events:
                    // it is looked at once, when its batch is written.
                    add_record({QStringLiteral("add"), full, std::nullopt, false, 0, 0.0}, true);
                }
            }
        }
        if (unmounted)
            follow_remounts(mounts.reread());
        if (overflow) {
            // Changes were lost: the roots are walked again, then the page
            // refilters; the next verification walks them too.
            coverage_->renew_all();
            drop_batch();
            _resync_roots();
            emit usn_bulk();
            last_write_ = clock_();
            continue;
        }
        // The first events after a quiet spell are not written alone: a
        // file's write and close follow its creation a moment later.
        if (!was_quiet)
            flush_check();
        if (n < drained_below)
            release(asked);
        // While a batch waits its events may as well gather in the kernel's
        // queue: many read at one wake-up cost less than one each. A build
        // waiting for its changes is not kept waiting: it cuts the gathering
        // short, and while one waits the queue is read on until it is empty.
        if (!batch_.empty() && asked.isEmpty()) {
            pollfd asking{follow_->wake_fd(), POLLIN, 0};
            ::poll(&asking, 1, kGatherMs);
        }
    }
    drain();
    return true;
}

} // namespace brindle
