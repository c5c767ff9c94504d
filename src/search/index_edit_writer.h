#pragma once
// The index's part of the page's edits (after the user's renames and
// deletes, and the folder watcher's updates), done on a thread of its own so
// that the window never waits for the index's other writers. Edits run one
// at a time in the order they were posted; each waits for the file's write
// gate as long as it takes, like any worker. Stopping ends the running edit
// at its next statement (its connection asks `stopping()`) and drops the
// rest; a clear drops the ones not yet begun. Every member may be called
// from any thread.
#include <QDeadlineTimer>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <QtGlobal>

namespace brindle {

class GuardedThread;

class IndexEditWriter {
public:
    // Runs on the writer's thread; it asks stopping() while it waits.
    using Edit = std::function<void()>;

    IndexEditWriter() = default;
    // Stops and waits for the thread: what it runs ends at its next statement.
    ~IndexEditWriter();
    IndexEditWriter(const IndexEditWriter&) = delete;
    IndexEditWriter& operator=(const IndexEditWriter&) = delete;

    // Queues `edit` and returns at once; false once stopped (it is not run).
    // A thread runs the edits while any wait and ends when none is left;
    // the next edit starts another.
    bool post(Edit edit);
    // Every edit posted so far has ended, within `deadline`.
    bool wait_idle(const QDeadlineTimer& deadline);
    bool idle() const;
    // The edits not yet begun are dropped and the running one is told to
    // stop; later ones run again. For a clear of the whole index: it gives
    // the number of the last edit posted before it (see ended_through).
    quint64 drop_pending();
    // Every edit up to the `posted`th has ended or was dropped.
    bool ended_through(quint64 posted) const;
    // The number of edits posted so far.
    quint64 posted() const;
    // Waits until ended_through(`posted`), or `stop` says so, or the writer stops.
    void wait_through(quint64 posted, const std::function<bool()>& stop);
    // The calling thread is the writer's own.
    bool on_writer_thread() const;
    // Drops what waits, stops the running edit and refuses new ones.
    void stop();
    // The running edit is to end now (a stop or a drop since it began).
    bool stopping() const;

private:
    void serve();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Edit> queue_;
    quint64 posted_ = 0;                   // edits posted so far
    quint64 ended_ = 0;                    // of those, ended or dropped (they end in order)
    bool running_ = false;                 // an edit is under way
    bool stopped_ = false;                 // no edit is taken any more
    bool cut_ = false;                     // the running edit is to end
    bool serving_ = false;                 // a thread runs the queue
    GuardedThread* thread_ = nullptr;      // the last one started, under mutex_
    std::atomic<bool> interrupted_{false}; // the program asked the thread to stop
};

} // namespace brindle
