// The page's resident network workers: made on first use, one per mode, and
// stopped with a bound at shutdown.
#include "market/ui/market_page.h"

#include <QTimer>

#include <stdexcept>
#include <utility>

#include "Calendar/core/delete_once_ended.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/marketdata/market_fetch_log.h"
#include "market/ui/market_chart_window.h"

namespace brindle {

MarketNetWorker* MarketPage::worker(const QString& mode)
{
    if (!MarketNetWorker::is_mode(mode))
        throw std::invalid_argument("unknown market worker mode: '" + mode.toStdString() + "'");
    if (MarketNetWorker* existing = workers_[mode])
        return existing;
    auto* w = new MarketNetWorker(mode, host_.fetch, this);
    connect(
        w, &MarketNetWorker::data_ready, this,
        [this, mode](quint64 request, const MarketWorkerValue& value) { on_data(mode, request, value); },
        Qt::QueuedConnection);
    if (mode == QLatin1String("quotes") || mode == QLatin1String("search"))
        connect(
            w, &MarketNetWorker::error_occurred, this,
            [this](quint64 request, const QString& text) { on_error(request, text); }, Qt::QueuedConnection);
    start_thread(w);
    workers_[mode] = w;
    return w;
}

void MarketPage::start_worker(const QString& mode, MarketWorkerRequest request)
{
    if (mode == QLatin1String("quotes")) {
        if (fetching_)
            return;
        fetching_ = true;
    }
    worker(mode)->submit(std::move(request));
}

void MarketPage::stop_refresh_timer()
{
    market_timer_->stop();
}

std::vector<StoppableWorker> MarketPage::workers() const
{
    std::vector<StoppableWorker> out;
    for (const char* mode : {"sparks", "klines", "quotes", "search"}) {
        const auto it = workers_.find(QString::fromLatin1(mode));
        if (it != workers_.end() && it->second) {
            QPointer<MarketNetWorker> w = it->second;
            out.push_back({w.data(), [w] {
                               if (w)
                                   w->stop();
                           }});
        }
    }
    return out;
}

std::optional<StoppableWorker> MarketPage::chart_worker() const
{
    if (!chart_ || !chart_->worker())
        return std::nullopt;
    QPointer<MarketChartWorker> w = chart_->worker();
    return StoppableWorker{w.data(), [w] {
                               if (w)
                                   w->stop();
                           }};
}

bool MarketPage::stop_workers(int wait_ms)
{
    stop_refresh_timer();
    bool all_ended = !chart_ || chart_->stop_worker(wait_ms);
    // A stopped worker is done with and answers the page no more: a later
    // request of its mode makes a new one. The quote request it held is
    // dropped with it.
    fetching_ = false;
    for (auto& [mode, held] : std::exchange(workers_, {})) {
        MarketNetWorker* w = held.data();
        if (!w)
            continue;
        disconnect(w, nullptr, this, nullptr);
        w->stop();
        if (!delete_after_wait(w, wait_ms)) {
            all_ended = false;
            market_log_line(QStringLiteral("market worker %1 still running at shutdown").arg(mode));
        }
    }
    return all_ended;
}

} // namespace brindle
