#pragma once
// One change monitor's inotify descriptor and its watches (watch descriptor
// <-> folder path), made with the monitor and shared with the builds it
// follows: a build's walk watches a folder before it lists it, so nothing
// changed there after the listing goes unseen. Any thread. A watch is
// added and recorded under one lock, which a lookup waits for, so an event
// read for a watch just added always finds its folder. One folder may be
// watched under several paths (a bind mount shows it at more than one):
// the kernel gives them one watch, whose events hold for every path, and
// which stays until the last of its paths is dropped. It counts the folders
// it was asked to watch and could not (the budget spent, the kernel
// refused): changes in those go unseen.
#include "search/inotify_watch_budget.h"

#include <QHash>
#include <QMap>
#include <QMultiHash>
#include <QStringList>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>

namespace brindle {

class InotifyWatchTable {
public:
    // Its watches count against `budget`, by default the program's.
    explicit InotifyWatchTable(std::shared_ptr<InotifyWatchBudget> budget = InotifyWatchBudget::program());
    ~InotifyWatchTable();
    InotifyWatchTable(const InotifyWatchTable&) = delete;
    InotifyWatchTable& operator=(const InotifyWatchTable&) = delete;

    // -1 when the kernel gave no descriptor; init_error() then says why.
    int fd() const { return fd_; }
    int init_error() const { return init_error_; }
    // False when already watched, past the budget, refused, or closed.
    bool add(const QString& path);
    // Watches the folder now at `path`, just made or moved there: a watch
    // still held for a folder that was there before (moved over, its end
    // not read yet) gives way, and so does a path the folder had before it
    // moved; a path it still has (a bind mount's) keeps the watch. False
    // when this very folder is watched there, past the budget, refused, or
    // closed.
    bool add_replacing(const QString& path);
    // Every path the watch's folder is watched under, none when it is not.
    QStringList paths_of(int wd) const;
    void forget(int wd);
    // Stops watching `path` and everything below it (moved out or gone).
    void drop_under(const QString& path);
    bool has(const QString& path) const;
    // How many folders it could not watch so far: refused by the budget or
    // the kernel. One already watched, closed or gone since (its parent's
    // watch tells of it) is no miss.
    quint64 missed() const { return missed_.load(); }
    // The monitor ended: the descriptor closes and nothing is watched again.
    void close();

private:
    int add_watch(const QByteArray& path) const;
    QStringList paths_of_locked(int wd) const;
    // Brings the budget to the paths watched now, `taken` places held for
    // the change given back.
    void settle(int taken);
    // `path` no longer names the watch's folder; the kernel's watch goes
    // with its last path. by_path_ is the caller's to update.
    void release(const QString& path, int wd);
    // The kernel refused a watch with `error`.
    void note_refused(int error);

    mutable std::mutex mutex_;
    int fd_ = -1;
    int init_error_ = 0;
    std::shared_ptr<InotifyWatchBudget> budget_;
    int counted_ = 0; // paths the budget holds for this table
    QHash<int, QString> by_wd_;
    // The watch's further paths, where its folder is watched under more than one.
    QMultiHash<int, QString> also_;
    // Ordered, so that a folder's subtree is one run of it.
    QMap<QString, int> by_path_;
    std::atomic<quint64> missed_{0};
};

} // namespace brindle
