#include "Calendar/backtest/bt_name_lookup_worker.h"

#include <chrono>
#include <cstring>

#include "Calendar/core/crash_log.h"
#include "Calendar/marketdata/market_quotes.h"
#include "net_ssl/http/http_abort.h"

namespace brindle {

BtNameLookupWorker::BtNameLookupWorker(BtQuoteFetch fetch, QObject* parent)
    : GuardedThread(parent), fetch_(std::move(fetch))
{
    qRegisterMetaType<brindle::QuoteMap>("brindle::QuoteMap");
}

void BtNameLookupWorker::submit(const QStringList& keys)
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        for (const QString& key : keys)
            if (!waiting_.contains(key))
                waiting_ << key;
    }
    cv_.notify_all();
}

void BtNameLookupWorker::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.clear();
    }
    cv_.notify_all();
}

void BtNameLookupWorker::work()
{
    HttpAbortScope abort_scope(stopping_);
    for (;;) {
        QStringList keys;
        {
            std::unique_lock lock(mutex_);
            // The exit gate asks by interruption; a stop comes through stop().
            while (waiting_.isEmpty() && !stopping_ && !isInterruptionRequested())
                cv_.wait_for(lock, std::chrono::milliseconds(100));
            if (stopping_ || isInterruptionRequested())
                return;
            keys.swap(waiting_);
        }
        QuoteMap reply;
        try {
            reply = fetch_(keys);
        } catch (const std::exception& e) {
            // The names stay unknown and are asked again later. That no
            // source answered is the usual case offline: it is not logged.
            if (std::strcmp(e.what(), MARKET_NO_QUOTES_ERROR) != 0)
                _log_exc(QStringLiteral("BtNameLookupWorker.work"));
        }
        emit answered(keys, reply);
    }
}

} // namespace brindle

#include "moc_bt_name_lookup_worker.cpp"
