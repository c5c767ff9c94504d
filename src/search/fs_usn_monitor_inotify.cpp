#include "search/fs_usn_monitor_thread.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/search_support/path_policy.h"
#include "Calendar/search_support/self_dirs_cache.h"
#include "platform/fs_name_codec.h"
#include "platform/long_path_dir.h"
#include "search/file_index_store.h"
#include "search/index_paths.h"

#include <QFile>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindle {

namespace fs_usn_monitor_inotify_detail {

constexpr std::uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_MODIFY
    | IN_DELETE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

int watch_budget()
{
    QFile f(QStringLiteral("/proc/sys/fs/inotify/max_user_watches"));
    if (!f.open(QIODevice::ReadOnly))
        return 4096;
    return std::max(1, f.readAll().trimmed().toInt() / 2);
}

// The watch table of one monitor run: watch descriptor <-> folder path.
class WatchTable {
public:
    WatchTable(int fd, int budget) : fd_(fd), budget_(budget) { }

    bool add(const QString& path)
    {
        if (by_path_.contains(path) || int(by_path_.size()) >= budget_)
            return false;
        const int wd = add_watch(fs_encode(path));
        if (wd < 0)
            return false;
        by_wd_.insert(wd, path);
        by_path_.insert(path, wd);
        return true;
    }
    QString path_of(int wd) const { return by_wd_.value(wd); }
    void forget(int wd)
    {
        by_path_.remove(by_wd_.value(wd));
        by_wd_.remove(wd);
    }
    // Stops watching `path` and everything below it (moved out or gone).
    void drop_under(const QString& path)
    {
        const PathPolicy& policy = PathPolicy::current();
        for (auto it = by_path_.begin(); it != by_path_.end();) {
            if (policy.path_under_nc(it.key(), path)) {
                inotify_rm_watch(fd_, it.value());
                by_wd_.remove(it.value());
                it = by_path_.erase(it);
            } else {
                ++it;
            }
        }
    }
    bool has(const QString& path) const { return by_path_.contains(path); }

private:
    // A folder whose path the kernel would refuse is watched through a
    // descriptor of it: the watch follows the folder, not its path.
    int add_watch(const QByteArray& path) const
    {
        if (path.size() < PATH_MAX)
            return inotify_add_watch(fd_, path.constData(), kMask);
        const int dir = open_dir_any_length(path);
        if (dir < 0)
            return -1;
        const int wd = inotify_add_watch(fd_, QByteArray("/proc/self/fd/" + QByteArray::number(dir)).constData(),
                                         kMask & ~IN_DONT_FOLLOW);
        ::close(dir);
        return wd;
    }

    int fd_;
    int budget_;
    QHash<int, QString> by_wd_;
    QHash<QString, int> by_path_;
};

} // namespace fs_usn_monitor_inotify_detail

using namespace fs_usn_monitor_inotify_detail;

bool FsUsnMonitorThread::run_inotify(QString* error)
{
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        *error = QStringLiteral("inotify_init1 failed: %1").arg(errno);
        return false;
    }
    const PathPolicy& policy = PathPolicy::current();
    WatchTable watches(fd, watch_budget());
    const auto own = _fs_self_dirs_cached();
    auto is_own = [&](const QString& p) {
        for (const QString& o : *own)
            if (policy.path_under_nc(policy.case_fold(p), policy.case_fold(o)))
                return true;
        return false;
    };
    // Watches the indexed folders of roots on this drive not yet covered, shallowest first.
    QSet<QString> covered;
    // `catch_up`: a folder watched only now is listed again as well, for
    // what changed in it between the index learning of it and its watch.
    auto cover_roots = [&](bool catch_up) {
        for (const QString& root : get_roots_()) {
            const QString normal = index_normal_path(root);
            if (covered.contains(normal) || policy.drive_of(normal) != drive_)
                continue;
            covered.insert(normal);
            QStringList dirs{normal};
            try {
                dirs += store_->all_folders_ro(root, 1 << 30);
            } catch (const std::exception&) {
                _log_exc(QStringLiteral("FsUsnMonitorThread.run_inotify"));
            }
            std::stable_sort(dirs.begin(), dirs.end(), [&](const QString& a, const QString& b) {
                return policy.depth_of(a) < policy.depth_of(b);
            });
            for (const QString& d : dirs)
                if (!is_own(d) && filter_.descend(index_root_key(d)) && watches.add(d) && catch_up)
                    add_record({QStringLiteral("rescan"), d, std::nullopt, true, 0, 0.0});
        }
    };
    // A new or moved-in folder: watch its whole subtree now, before it fills.
    auto watch_subtree = [&](const QString& top) {
        QStringList stack{top};
        while (!stack.isEmpty()) {
            const QString d = stack.takeLast();
            if (is_own(d) || !filter_.descend(index_root_key(d)) || !watches.add(d))
                continue;
            for (const auto& [full, e] : FileIndexStore::scan_dir(d, true))
                if (e.is_dir)
                    stack.append(full);
        }
    };
    cover_roots(false);
    watching_.store(true);
    std::vector<char> buf(64 * 1024);
    QElapsedTimer roots_clock;
    roots_clock.start();
    while (!cancelled_.load()) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, 50);
        refresh_roots();
        const bool recover = recover_.exchange(false);
        if (recover)
            covered.clear(); // every root again: watched folders are skipped
        if (recover || roots_clock.elapsed() > 500) {
            cover_roots(recover); // roots added to the query later
            roots_clock.restart();
        }
        if (ready <= 0) {
            flush_check();
            continue;
        }
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n <= 0)
            continue;
        bool overflow = false;
        for (ssize_t off = 0; off + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buf.data() + off);
            off += ssize_t(sizeof(inotify_event) + ev->len);
            if (ev->mask & IN_Q_OVERFLOW) {
                overflow = true;
                continue;
            }
            if (ev->mask & IN_IGNORED) {
                watches.forget(ev->wd);
                continue;
            }
            const QString dir = watches.path_of(ev->wd);
            if (dir.isEmpty() || ev->len == 0)
                continue;
            const QString name = fs_decode(ev->name);
            const QString full = policy.join_dir_name(dir, name);
            const bool is_dir = ev->mask & IN_ISDIR;
            if (!_under_root(full))
                continue;
            if (ev->mask & (IN_DELETE | IN_MOVED_FROM)) {
                if (is_dir)
                    watches.drop_under(full);
                add_record({QStringLiteral("remove"), full, std::nullopt, is_dir, 0, 0.0});
            } else if (is_dir && (ev->mask & (IN_CREATE | IN_MOVED_TO))) {
                watch_subtree(full);
                add_record({QStringLiteral("rescan"), full, std::nullopt, true, 0, 0.0});
            } else if (ev->mask & (IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE | IN_MODIFY)) {
                struct stat st { };
                if (!lstat_any_length(fs_encode(full), &st))
                    continue; // gone again; its removal follows
                add_record({QStringLiteral("add"), full, std::nullopt, S_ISDIR(st.st_mode),
                            S_ISDIR(st.st_mode) ? 0 : qint64(st.st_size),
                            double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9});
            }
        }
        if (overflow) {
            // Changes were lost: the roots are walked again, then the page refilters.
            take_batch();
            _resync_roots();
            emit usn_bulk();
            since_emit_.restart();
            continue;
        }
        flush_check();
    }
    drain();
    ::close(fd);
    return true;
}

} // namespace brindle
