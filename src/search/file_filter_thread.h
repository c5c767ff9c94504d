#pragma once
// The one filter worker of the process: runs each keyword/kind query of the
// search page against the index and streams the rows back in batches of 100.
// Fed through a one-slot mailbox (a newer job replaces a waiting one); made
// once and never re-created per query. Every batch and the job's end carry
// the job's number, so the page drops batches of a superseded query.
// job_done's total is the number of matching entries, also where the rows
// stop at the query's limit (a count of the rest follows the rows).
// Cancellation (request_cancel, the shared flag, an interruption request, stop)
// reaches inside a running SQLite scan within milliseconds.
#include "Calendar/core/guarded_thread.h"
#include "search/file_index_types.h"
#include "search/filter_flag.h"

#include <QMetaType>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace brindle {

class FileIndexStore;

using FileResultBatch = std::vector<FileResultRow>;

class FileFilterThread : public GuardedThread {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileFilterThread)
public:
    static constexpr int BATCH_ROWS = 100;

    explicit FileFilterThread(FileIndexStore* store, std::shared_ptr<FilterFlag> flag = {});
    ~FileFilterThread() override;

    void submit(FileIndexStore* store, const QStringList& roots, const QStringList& keywords, std::optional<int> kind,
                qint64 seq, const QString& mode);
    bool in_flight() const;
    // The worker has taken the submitted job up and runs it.
    bool job_taken() const;
    // Ends the worker; waits at most `wait_ms`. Never throws.
    void stop(int wait_ms = 3000);
    // Ends the running job early; the next submit clears it.
    void request_cancel() { cancelled_.store(true); }

signals:
    void batch_ready(const brindle::FileResultBatch& rows, qint64 seq);
    // A job that broke off on an error: emitted before its job_done, with
    // the cause (the error is in crash.log as well).
    void job_failed(qint64 seq, const QString& why);
    void job_done(qint64 total, qint64 seq, const QString& mode);

protected:
    void work() override;

private:
    struct Job {
        QStringList roots;
        QStringList keywords;
        std::optional<int> kind;
        qint64 seq = 0;
        QString mode;
        quint64 edits_through = 0; // the page's edits posted before it (FileIndexStore::edits_posted)
    };
    bool _aborted() const;
    void run_one(FileIndexStore* store, const Job& job);

    std::shared_ptr<FilterFlag> flag_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    FileIndexStore* store_;
    std::optional<Job> job_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> job_running_{false};
    std::atomic<bool> stopping_{false};
};

} // namespace brindle

Q_DECLARE_METATYPE(brindle::FileResultBatch)
