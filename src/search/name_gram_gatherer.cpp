#include "search/name_gram_gatherer.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/core/sqlite_connection.h"
#include "search/store_background.h"

namespace brindle {

NameGramGatherer::NameGramGatherer(const QString& db_path, qint64 after, const std::atomic<bool>* stop)
{
    thread_ = GuardedThread::create([this, db_path, after, stop] {
        try {
            auto conn = SqliteConnection::open(db_path, 15.0);
            conn->execute(QStringLiteral("PRAGMA busy_timeout=15000"));
            if (stop)
                conn->set_progress_handler(STOP_CHECK_STEPS, [stop] { return stop->load(); });
            result_ = NameGramIndex::gather(*conn, after);
        } catch (...) {
            if (!(stop && stop->load()))
                _log_exc(QStringLiteral("NameGramGatherer"));
            result_.reset(); // the caller posts the rows itself
        }
    });
    thread_->setObjectName(QStringLiteral("fs_name_grams"));
    start_thread(thread_, QThread::LowPriority);
}

NameGramGatherer::~NameGramGatherer()
{
    thread_->wait();
    delete thread_;
}

std::optional<NameGramIndex::Gathered> NameGramGatherer::take()
{
    thread_->wait();
    return std::move(result_);
}

} // namespace brindle
