#pragma once
// The resident network worker of one mode of the quote page ("quotes",
// "search", "sparks", "klines"). Its own loop (no Qt event loop) takes
// requests from a queue of at most 8, oldest first, and runs them one at a
// time with the fetch functions of the market data layer; results and
// failures go back by signal (queued to the GUI thread), each with the
// request's number.
//
// stop() (and quit(), the same) drops waiting requests, ends a request in
// flight at its next network wait or key, and ends the thread; nothing is
// emitted for a stopped request. Start it with start_thread only.
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include "Calendar/core/guarded_thread.h"
#include "Calendar/marketdata/market_types.h"

namespace brindle {

// One intraday series of the page's sparkline cache, with its fetch time.
struct SparkEntry {
    std::optional<double> pre;
    std::vector<IntradayPoint> pts;
    double ts = 0;
};

using SparkMap = std::map<QString, SparkEntry>;
using KlineMap = std::map<QString, KlineRows>;
using MarketWorkerValue = std::variant<QuoteMap, std::vector<SearchHit>, SparkMap, KlineMap>;

// What the worker calls; the defaults are the market data layer's.
struct MarketFetchFunctions {
    std::function<QuoteMap(const QStringList&)> quotes;
    std::function<std::vector<SearchHit>(const QString&)> search;
    std::function<std::optional<IntradaySeries>(const QString&)> minute;
    std::function<std::optional<KlineRows>(const QString&)> kline; // 300 daily bars
    std::function<double()> wall_now;

    static MarketFetchFunctions standard();
};

struct MarketWorkerRequest {
    quint64 number = 0;
    QStringList keys; // quotes, sparks, klines
    QString keyword;  // search
};

class MarketNetWorker : public GuardedThread {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MarketNetWorker)
public:
    static constexpr int MAX_QUEUE = 8;
    static bool is_mode(const QString& mode);

    // Throws std::invalid_argument "unknown market worker mode: 'x'".
    MarketNetWorker(const QString& mode, MarketFetchFunctions fetch = MarketFetchFunctions::standard(),
                    QObject* parent = nullptr);

    const QString& mode() const { return mode_; }
    // Queued unless stopping or 8 requests already wait (then dropped).
    void submit(MarketWorkerRequest request);
    bool is_busy() const;
    void stop();
    void quit() { stop(); }

signals:
    void data_ready(quint64 request, const brindle::MarketWorkerValue& value);
    void error_occurred(quint64 request, const QString& text);

protected:
    void work() override;

private:
    void run_one(const MarketWorkerRequest& request);

    const QString mode_;
    const MarketFetchFunctions fetch_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<MarketWorkerRequest> queue_;
    bool busy_ = false;
    std::atomic<bool> stopping_{false};
};

} // namespace brindle

Q_DECLARE_METATYPE(brindle::MarketWorkerValue)
