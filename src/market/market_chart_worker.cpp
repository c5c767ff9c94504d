#include "market/market_chart_worker.h"

#include <exception>

#include "Calendar/core/crash_log.h"
#include "Calendar/marketdata/market_kline.h"
#include "Calendar/marketdata/market_minute.h"
#include "market/market_error_text.h"
#include "net_ssl/http/fetch_failure_causes.h"
#include "net_ssl/http/http_abort.h"

namespace brindle {

MarketChartFetch MarketChartFetch::standard()
{
    MarketChartFetch f;
    f.minute = [](const QString& code) { return market_fetch_minute(code); };
    f.kline = [](const QString& code, int count, const QString& period) {
        return market_fetch_kline(code, count, period);
    };
    return f;
}

MarketChartWorker::MarketChartWorker(MarketChartFetch fetch, QObject* parent)
    : GuardedThread(parent), fetch_(std::move(fetch))
{
    qRegisterMetaType<brindle::MarketChartAnswer>();
    qRegisterMetaType<brindle::MarketChartRequest>();
}

void MarketChartWorker::submit(MarketChartRequest request)
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        waiting_ = std::move(request);
    }
    cv_.notify_all();
}

bool MarketChartWorker::is_busy() const
{
    std::lock_guard lock(mutex_);
    return busy_ || waiting_.has_value();
}

void MarketChartWorker::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.reset();
    }
    cv_.notify_all();
}

void MarketChartWorker::work()
{
    // A stop reaches the running fetch through the market layer's abort flag.
    HttpAbortScope abort_scope(stopping_);
    for (;;) {
        MarketChartRequest request;
        {
            std::unique_lock lock(mutex_);
            while (!waiting_ && !stopping_)
                cv_.wait_for(lock, std::chrono::milliseconds(500));
            if (stopping_)
                return;
            request = std::move(*waiting_);
            waiting_.reset();
            busy_ = true;
        }
        try {
            MarketChartAnswer answer{request, std::nullopt, std::nullopt, {}};
            FetchFailureCauses causes;
            if (request.mode == QLatin1String("minute"))
                answer.minute = fetch_.minute(request.code);
            else
                answer.rows = fetch_.kline(request.code, request.count, request.period);
            answer.cause = causes.text();
            emit data_ready(answer);
        } catch (const std::exception& e) {
            emit error_occurred(request, market_error_text(e));
        } catch (...) {
            _log_exc(QStringLiteral("MarketChartWorker.work"));
            emit error_occurred(request, QString());
        }
        std::lock_guard lock(mutex_);
        busy_ = false;
    }
}

} // namespace brindle

#include "moc_market_chart_worker.cpp"
