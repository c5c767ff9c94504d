#pragma once
// Picks, off the GUI thread, the indexed folders the page's watcher will
// follow: shallowest and shortest first, existing folders on their root's
// file system only, never the program's own, at most `limit`. dirs_ready is emitted once when anything
// was chosen and the thread was not interrupted.
#include "Calendar/core/guarded_thread.h"

#include <QStringList>
#include <functional>

namespace brindle {

class FileIndexStore;

class WatchRegisterThread : public GuardedThread {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WatchRegisterThread)
public:
    WatchRegisterThread(FileIndexStore* store, QStringList roots, std::function<bool(const QString&)> is_self_fn,
                        int limit = 1200, QObject* parent = nullptr);

    // Existence checks made by the last pass (tests and diagnostics).
    int checks_made() const { return checks_; }

signals:
    void dirs_ready(const QStringList& dirs);

protected:
    void work() override;

private:
    FileIndexStore* store_;
    QStringList roots_;
    std::function<bool(const QString&)> is_self_;
    int limit_;
    int checks_ = 0;
};

} // namespace brindle
