#include "market/market_net_worker.h"

#include <stdexcept>

#include "Calendar/core/crash_log.h"
#include "Calendar/marketdata/market_clock.h"
#include "Calendar/marketdata/market_kline.h"
#include "Calendar/marketdata/market_minute.h"
#include "Calendar/marketdata/market_quotes.h"
#include "Calendar/marketdata/market_search.h"
#include "market/market_error_text.h"
#include "net_ssl/http/http_abort.h"

namespace brindle {

MarketFetchFunctions MarketFetchFunctions::standard()
{
    MarketFetchFunctions f;
    f.quotes = [](const QStringList& keys) { return market_fetch_quotes(keys); };
    f.search = [](const QString& kw) { return market_fetch_search(kw); };
    f.minute = [](const QString& key) { return market_fetch_minute(key); };
    f.kline = [](const QString& key) { return market_fetch_kline(key, 300); };
    f.wall_now = [] { return market_wall_now(); };
    return f;
}

bool MarketNetWorker::is_mode(const QString& mode)
{
    return mode == QLatin1String("quotes") || mode == QLatin1String("search") || mode == QLatin1String("sparks")
        || mode == QLatin1String("klines");
}

MarketNetWorker::MarketNetWorker(const QString& mode, MarketFetchFunctions fetch, QObject* parent)
    : GuardedThread(parent), mode_(mode), fetch_(std::move(fetch))
{
    if (!is_mode(mode))
        throw std::invalid_argument("unknown market worker mode: '" + mode.toStdString() + "'");
    qRegisterMetaType<brindle::MarketWorkerValue>();
}

void MarketNetWorker::submit(MarketWorkerRequest request)
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || static_cast<int>(queue_.size()) >= MAX_QUEUE)
            return;
        queue_.push_back(std::move(request));
    }
    cv_.notify_one();
}

bool MarketNetWorker::is_busy() const
{
    std::lock_guard lock(mutex_);
    return busy_ || !queue_.empty();
}

void MarketNetWorker::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    cv_.notify_all();
}

void MarketNetWorker::work()
{
    // The stop flag reaches every market request of this thread.
    HttpAbortScope abort_scope(stopping_);
    for (;;) {
        MarketWorkerRequest request;
        {
            std::unique_lock lock(mutex_);
            while (queue_.empty() && !stopping_)
                cv_.wait_for(lock, std::chrono::milliseconds(500));
            if (stopping_)
                return;
            request = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
        }
        try {
            run_one(request);
        } catch (const std::exception& e) {
            if (!stopping_)
                emit error_occurred(request.number, market_error_text(e));
        } catch (...) {
            _log_exc(QStringLiteral("MarketNetWorker.work"));
            if (!stopping_)
                emit error_occurred(request.number, QStringLiteral("未知错误"));
        }
        std::lock_guard lock(mutex_);
        busy_ = false;
    }
}

void MarketNetWorker::run_one(const MarketWorkerRequest& request)
{
    if (mode_ == QLatin1String("quotes")) {
        QuoteMap quotes = fetch_.quotes(request.keys);
        if (!stopping_)
            emit data_ready(request.number, MarketWorkerValue(std::move(quotes)));
    } else if (mode_ == QLatin1String("search")) {
        std::vector<SearchHit> hits = fetch_.search(request.keyword);
        if (!stopping_)
            emit data_ready(request.number, MarketWorkerValue(std::move(hits)));
    } else if (mode_ == QLatin1String("sparks")) {
        SparkMap out;
        for (const QString& key : request.keys) {
            if (stopping_)
                return;
            if (std::optional<IntradaySeries> s = fetch_.minute(key); s && !s->pts.empty())
                out[key] = SparkEntry{s->pre, s->pts, fetch_.wall_now()};
        }
        if (!stopping_)
            emit data_ready(request.number, MarketWorkerValue(std::move(out)));
    } else {
        KlineMap out;
        for (const QString& key : request.keys) {
            if (stopping_)
                return;
            if (std::optional<KlineRows> rows = fetch_.kline(key); rows && !rows->empty())
                out[key] = std::move(*rows);
        }
        if (!stopping_)
            emit data_ready(request.number, MarketWorkerValue(std::move(out)));
    }
}

} // namespace brindle

#include "moc_market_net_worker.cpp"
