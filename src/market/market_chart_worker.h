#pragma once
// The chart window's one resident fetch thread. It holds at most one
// waiting request: a newer submit replaces a request that has not started,
// so a burst of hovers costs at most one fetch beyond the running one.
// Every answer and failure carries the request it answers (mode, code,
// period), so the window can drop what is no longer its latest request.
//
// stop() (and quit(), the same; the loop is no Qt event loop) empties the
// slot and ends the thread after the running fetch; that fetch is cut short
// through the market layer's abort flag and still reports. Start it with
// start_thread only, and never destroy it while it runs.
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

#include "Calendar/core/guarded_thread.h"
#include "Calendar/marketdata/market_types.h"

namespace brindle {

struct MarketChartRequest {
    QString mode; // "minute" or "kline"
    QString code;
    QString period = QStringLiteral("day");
    int count = 300;

    bool same_chart(const MarketChartRequest& o) const
    {
        return mode == o.mode && code == o.code && period == o.period;
    }
};

struct MarketChartAnswer {
    MarketChartRequest request;
    std::optional<IntradaySeries> minute; // mode "minute"
    std::optional<KlineRows> rows;        // mode "kline"
    QString cause;                        // why the sources failed, when no data came back
};

// What the worker calls; the defaults are the market data layer's.
struct MarketChartFetch {
    std::function<std::optional<IntradaySeries>(const QString& code)> minute;
    std::function<std::optional<KlineRows>(const QString& code, int count, const QString& period)> kline;

    static MarketChartFetch standard();
};

class MarketChartWorker : public GuardedThread {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MarketChartWorker)
public:
    explicit MarketChartWorker(MarketChartFetch fetch = MarketChartFetch::standard(), QObject* parent = nullptr);

    // Replaces the waiting request; ignored once stopping.
    void submit(MarketChartRequest request);
    // A fetch runs or a request waits.
    bool is_busy() const;
    void stop();
    void quit() { stop(); }

signals:
    void data_ready(const brindle::MarketChartAnswer& answer);
    void error_occurred(const brindle::MarketChartRequest& request, const QString& text);

protected:
    void work() override;

private:
    const MarketChartFetch fetch_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::optional<MarketChartRequest> waiting_;
    bool busy_ = false;
    std::atomic<bool> stopping_{false};
};

} // namespace brindle

Q_DECLARE_METATYPE(brindle::MarketChartAnswer)
Q_DECLARE_METATYPE(brindle::MarketChartRequest)
