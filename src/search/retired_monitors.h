#pragma once
// The change monitors told to stop whose runs have not ended yet. The page
// asks a monitor to stop and goes on at once; a build that replaces the rows
// a monitor writes waits here, on its own thread, until every monitor told
// to stop before it has ended, so no monitor's last batch lands after the
// build dropped the rows. Any thread.
#include <QSet>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QThread;

namespace brindle {

class RetiredMonitors : public std::enable_shared_from_this<RetiredMonitors> {
public:
    // Counts `monitor` as running until its run ends; called before it starts.
    void track(QThread* monitor);
    // The running `monitor` was told to stop: waits below count it.
    void retire(const QThread* monitor);
    // Waits until no monitor told to stop still runs; false when `stop` said
    // to give up first (it is asked every 50 ms).
    bool wait_retired(const std::function<bool()>& stop) const;

private:
    void ended(const QThread* monitor);

    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    QSet<const QThread*> running_;
    QSet<const QThread*> retired_;
};

} // namespace brindle
