#include "search/file_filter_thread.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/search_support/search_constants.h"
#include "search/file_filter_query.h"
#include "search/file_index_store.h"
#include "search/index_failure_text.h"
#include "search/nested_roots.h"

#include <algorithm>

namespace brindle {

FileFilterThread::FileFilterThread(FileIndexStore* store, std::shared_ptr<FilterFlag> flag)
    : flag_(std::move(flag)), store_(store)
{
    qRegisterMetaType<brindle::FileResultBatch>();
}

FileFilterThread::~FileFilterThread()
{
    stop();
    wait();
}

void FileFilterThread::submit(FileIndexStore* store, const QStringList& roots, const QStringList& keywords,
                              std::optional<int> kind, qint64 seq, const QString& mode)
{
    {
        std::lock_guard lock(mutex_);
        store_ = store;
        // A query reads what the page's edits made before it, as they land.
        job_ = Job{roots, keywords, kind, seq, mode, store ? store->edits_posted() : 0};
        cancelled_.store(false);
    }
    cv_.notify_one();
    if (!isRunning() && !stopping_.load())
        start_thread(this, QThread::NormalPriority); // the user's own query: not background work
}

bool FileFilterThread::in_flight() const
{
    std::lock_guard lock(mutex_);
    return job_.has_value() || job_running_.load();
}

bool FileFilterThread::job_taken() const
{
    std::lock_guard lock(mutex_);
    return !job_.has_value() && job_running_.load();
}

void FileFilterThread::stop(int wait_ms)
{
    try {
        {
            std::lock_guard lock(mutex_);
            stopping_.store(true);
            cancelled_.store(true);
        }
        cv_.notify_all();
        if (isRunning())
            wait(QDeadlineTimer(wait_ms));
    } catch (...) {
        _log_exc(QStringLiteral("FileFilterThread.stop"));
    }
}

bool FileFilterThread::_aborted() const
{
    return cancelled_.load() || stopping_.load() || (flag_ && flag_->val.load()) || isInterruptionRequested();
}

void FileFilterThread::work()
{
    while (true) {
        Job job;
        FileIndexStore* store = nullptr;
        {
            std::unique_lock lock(mutex_);
            // A job and the stop are both told under the lock: no poll.
            cv_.wait(lock, [this] { return job_.has_value() || stopping_.load(); });
            if (stopping_.load())
                return;
            job = std::move(*job_);
            job_.reset();
            store = store_;
            job_running_.store(true);
        }
        run_one(store, job);
        job_running_.store(false);
    }
}

void FileFilterThread::run_one(FileIndexStore* store, const Job& job)
{
    qint64 total = 0;
    FileResultBatch batch;
    QStringList kws;
    for (const QString& k : job.keywords)
        kws.append(k.toLower());
    auto abort = [this] { return _aborted(); };
    auto finish = [&] {
        if (!batch.empty() && !_aborted())
            emit batch_ready(batch, job.seq);
        {
            std::lock_guard lock(mutex_);
            job_running_.store(false);
        }
        emit job_done(total, job.seq, job.mode);
    };
    QString reading; // the root being read
    // A row in a root inside another is listed under the inner root alone.
    const NestedRoots nested(job.roots);
    try {
        store->wait_edits_through(job.edits_through, abort);
        for (int i = 0; i < job.roots.size(); ++i) {
            const QString& root = job.roots[i];
            if (_aborted())
                break;
            reading = root;
            const QStringList left_out = nested.inside(i);
            if (kws.isEmpty())
                total += store->count_files(root, job.kind, abort, left_out);
            FileFilterQuery q = store->iter_filter(root, kws, job.kind, abort, left_out);
            qint64 delivered = 0;
            while (std::optional<FileResultRow> row = q.next()) {
                if (_aborted())
                    break;
                batch.push_back(std::move(*row));
                ++delivered;
                if (int(batch.size()) == BATCH_ROWS) {
                    emit batch_ready(batch, job.seq);
                    batch = {};
                }
            }
            if (kws.isEmpty())
                continue;
            // The rows stop at the query's limit; the status shows how many match.
            if (delivered >= FILTER_SCAN_CAP && !_aborted()) {
                const std::optional<qint64> all = store->iter_filter(root, kws, job.kind, abort, left_out).count_all();
                total += all ? std::max(*all, delivered) : delivered;
            } else {
                total += delivered;
            }
        }
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("FileFilterThread.run_one"));
        const std::exception_ptr error = std::current_exception();
        store->note_damage(reading, error); // the page sets it aside and builds it anew
        emit job_failed(job.seq, index_failure_cause(error, IndexAccess::read));
        finish();
        return;
    } catch (...) {
        _log_exc(QStringLiteral("FileFilterThread.run_one"));
        emit job_failed(job.seq, QStringLiteral("未知错误"));
        finish();
        return;
    }
    finish();
}

} // namespace brindle

#include "moc_file_filter_thread.cpp"
