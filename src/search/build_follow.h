#pragma once
// A build's link to the change monitor of its drive, so that a root's
// changes are followed from the start of its walk. From begin() until the
// root's rows are committed the monitor keeps the root's changes in memory
// and opens no index for it (a build that fails on a damaged index leaves
// the file free to be set aside); the walk watches each folder before it
// lists it. committed() returns once the monitor has written what it kept,
// so the root's end is announced with every change made during its build.
// A root whose build failed or stopped has its changes dropped until it is
// ready again: the next build walks it anew. Any thread.
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace brindle {

class InotifyWatchTable;

class BuildFollow {
public:
    enum class State { followed, building, committed, dropped };

    explicit BuildFollow(std::shared_ptr<InotifyWatchTable> watches);
    ~BuildFollow();
    BuildFollow(const BuildFollow&) = delete;
    BuildFollow& operator=(const BuildFollow&) = delete;

    // Before the build starts; `root_key` as index_root_key gives it.
    void begin(const QString& root_key);
    // A walk worker, before it lists `folder`.
    void watch_folder(const QString& folder);
    // The build thread, once the root's rows are committed: waits until the
    // monitor has written what it kept, the monitor has ended, or `stop`.
    // The cause when the index refused that write.
    std::optional<QString> committed(const QString& root_key, const std::function<bool()>& stop);
    // The build thread: the root's build failed or stopped.
    void dropped(const QString& root_key);

    // The monitor's side.
    State state_of(const QString& root_key) const;
    QStringList committed_keys() const;
    // What was kept for `root_key` went to the index, refused with `cause`
    // when it is not empty: the root is followed again.
    void released(const QString& root_key, const QString& cause = {});
    // A dropped root that is ready again is followed again.
    void follow_again(const QString& root_key);
    // The monitor ended: no build waits on it any longer.
    void end();
    // Readable when a build asked for its changes (poll it beside inotify);
    // drain() empties it.
    int wake_fd() const { return wake_fd_; }
    void drain() const;

private:
    void wake() const;

    std::shared_ptr<InotifyWatchTable> watches_;
    int wake_fd_ = -1;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    QHash<QString, State> states_;    // roots not simply followed
    QHash<QString, QString> refused_; // root key -> cause, until committed() reads it
    bool ended_ = false;
};

} // namespace brindle
