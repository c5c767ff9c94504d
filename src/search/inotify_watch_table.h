#pragma once
// One change monitor's inotify descriptor and its watches (watch descriptor
// <-> folder path), made with the monitor and shared with the builds it
// follows: a build's walk watches a folder before it lists it, so nothing
// changed there after the listing goes unseen. Any thread. A watch is
// added and recorded under one lock, which a lookup waits for, so an event
// read for a watch just added always finds its folder.
#include "search/inotify_watch_budget.h"

#include <QHash>
#include <QMap>
#include <QString>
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
    // not read yet) gives way. False when this very folder is watched
    // there, past the budget, refused, or closed.
    bool add_replacing(const QString& path);
    QString path_of(int wd) const;
    void forget(int wd);
    // Stops watching `path` and everything below it (moved out or gone).
    void drop_under(const QString& path);
    bool has(const QString& path) const;
    // The monitor ended: the descriptor closes and nothing is watched again.
    void close();

private:
    int add_watch(const QByteArray& path) const;
    // Brings the budget to the paths watched now, `taken` places held for
    // the change given back.
    void settle(int taken);

    mutable std::mutex mutex_;
    int fd_ = -1;
    int init_error_ = 0;
    std::shared_ptr<InotifyWatchBudget> budget_;
    int counted_ = 0; // paths the budget holds for this table
    QHash<int, QString> by_wd_;
    // Ordered, so that a folder's subtree is one run of it.
    QMap<QString, int> by_path_;
};

} // namespace brindle
