#include "Calendar/app/app_market_port.h"

namespace brindle {

void AppMarketPort::stop_refresh_timer()
{
    if (page_)
        page_->stop_refresh_timer();
}

std::vector<StoppableWorker> AppMarketPort::workers()
{
    std::vector<StoppableWorker> out;
    if (!page_)
        return out;
    for (const MarketWorkerHandle& w : page_->workers())
        out.push_back({w.thread, w.stop});
    return out;
}

std::optional<StoppableWorker> AppMarketPort::chart_worker()
{
    if (!page_)
        return std::nullopt;
    const std::optional<MarketWorkerHandle> w = page_->chart_worker();
    if (!w)
        return std::nullopt;
    return StoppableWorker{w->thread, w->stop};
}

void AppMarketPort::close_chart_window()
{
    if (page_)
        page_->close_chart_window();
}

void AppMarketPort::market_on_show()
{
    if (page_)
        page_->on_show();
}

void AppMarketPort::market_park()
{
    if (!page_ || page_->parked())
        return;
    page_->park();
    if (release_memory_)
        release_memory_();
}

void AppMarketPort::market_resume()
{
    if (page_)
        page_->resume();
}

}  // namespace brindle
