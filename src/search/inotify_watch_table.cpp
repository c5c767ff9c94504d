#include "search/inotify_watch_table.h"

#include "Calendar/search_support/path_policy.h"
#include "platform/fs_name_codec.h"
#include "platform/long_path_dir.h"

#include <cerrno>
#include <climits>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindle {

namespace inotify_watch_table_detail {

constexpr std::uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_MODIFY
    | IN_DELETE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

} // namespace inotify_watch_table_detail

using namespace inotify_watch_table_detail;

InotifyWatchTable::InotifyWatchTable(std::shared_ptr<InotifyWatchBudget> budget) : budget_(std::move(budget))
{
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0)
        init_error_ = errno;
}

InotifyWatchTable::~InotifyWatchTable()
{
    close();
}

bool InotifyWatchTable::add(const QString& path)
{
    std::lock_guard guard(mutex_);
    if (fd_ < 0 || by_path_.contains(path))
        return false;
    if (!budget_->take()) {
        ++missed_;
        return false;
    }
    const int wd = add_watch(fs_encode(path));
    if (wd < 0)
        note_refused(errno);
    if (wd >= 0) {
        if (by_wd_.contains(wd))
            also_.insert(wd, path); // the same folder under another path
        else
            by_wd_.insert(wd, path);
        by_path_.insert(path, wd);
    }
    settle(1);
    return wd >= 0;
}

bool InotifyWatchTable::add_replacing(const QString& path)
{
    std::lock_guard guard(mutex_);
    const auto held = by_path_.constFind(path);
    const int taken = held == by_path_.cend() ? 1 : 0;
    if (fd_ < 0)
        return false;
    if (taken && !budget_->take()) {
        ++missed_;
        return false;
    }
    const int wd = add_watch(fs_encode(path));
    if (wd < 0)
        note_refused(errno);
    const bool anew = wd >= 0 && (taken || *held != wd);
    if (anew) {
        if (!taken)
            release(path, *held);
        // The kernel's watch of this folder under the paths it had before:
        // those that no longer name it (it moved from there) give way.
        struct stat now { };
        const bool seen = lstat_any_length(fs_encode(path), &now);
        QStringList kept;
        for (const QString& other : paths_of_locked(wd)) {
            struct stat st { };
            if (seen && lstat_any_length(fs_encode(other), &st) && st.st_dev == now.st_dev && st.st_ino == now.st_ino)
                kept.append(other);
            else
                by_path_.remove(other);
        }
        kept.append(path);
        by_wd_.insert(wd, kept.takeFirst());
        also_.remove(wd);
        for (const QString& other : std::as_const(kept))
            also_.insert(wd, other);
        by_path_.insert(path, wd);
    }
    settle(taken);
    return anew;
}

QStringList InotifyWatchTable::paths_of(int wd) const
{
    std::lock_guard guard(mutex_);
    return paths_of_locked(wd);
}

QStringList InotifyWatchTable::paths_of_locked(int wd) const
{
    const auto first = by_wd_.constFind(wd);
    if (first == by_wd_.cend())
        return {};
    QStringList out{*first};
    for (auto it = also_.constFind(wd); it != also_.cend() && it.key() == wd; ++it)
        out.append(*it);
    return out;
}

void InotifyWatchTable::forget(int wd)
{
    std::lock_guard guard(mutex_);
    // A path may be watched anew already, for the folder now there.
    for (const QString& p : paths_of_locked(wd)) {
        const auto path = by_path_.constFind(p);
        if (path != by_path_.cend() && *path == wd)
            by_path_.erase(path);
    }
    by_wd_.remove(wd);
    also_.remove(wd);
    settle(0);
}

void InotifyWatchTable::drop_under(const QString& path)
{
    if (path.isEmpty())
        return;
    const QChar sep = PathPolicy::current().separator();
    std::lock_guard guard(mutex_);
    const auto drop = [this](QMap<QString, int>::iterator it) {
        release(it.key(), it.value());
        return by_path_.erase(it);
    };
    // The folder, then the paths below it: one run of the ordered table,
    // as long as what goes, however many folders are watched.
    if (const auto self = by_path_.find(path); self != by_path_.end())
        drop(self);
    const QString below = path.endsWith(sep) ? path : path + sep;
    for (auto it = by_path_.lowerBound(below); it != by_path_.end() && it.key().startsWith(below);)
        it = drop(it);
    settle(0);
}

bool InotifyWatchTable::has(const QString& path) const
{
    std::lock_guard guard(mutex_);
    return by_path_.contains(path);
}

void InotifyWatchTable::close()
{
    std::lock_guard guard(mutex_);
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    by_wd_.clear();
    also_.clear();
    by_path_.clear();
    settle(0);
}

int InotifyWatchTable::add_watch(const QByteArray& path) const
{
    // A folder whose path the kernel would refuse is watched through a
    // descriptor of it: the watch follows the folder, not its path.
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

void InotifyWatchTable::note_refused(int error)
{
    // A folder gone, or made a file, since it was listed: its parent's
    // watch tells of that.
    if (error != ENOENT && error != ENOTDIR)
        ++missed_;
}

void InotifyWatchTable::settle(int taken)
{
    const int now = int(by_path_.size());
    budget_->give(counted_ + taken - now);
    counted_ = now;
}

void InotifyWatchTable::release(const QString& path, int wd)
{
    const auto first = by_wd_.find(wd);
    if (first == by_wd_.end())
        return;
    if (*first != path) {
        also_.remove(wd, path);
        return;
    }
    const auto next = also_.find(wd);
    if (next == also_.end()) {
        inotify_rm_watch(fd_, wd);
        by_wd_.erase(first);
        return;
    }
    *first = *next;
    also_.erase(next);
}

} // namespace brindle
