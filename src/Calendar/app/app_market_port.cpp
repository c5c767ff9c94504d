#include "Calendar/app/app_market_port.h"

namespace brindle {

void AppMarketPort::stop_refresh_timer()
{
    if (page_)
        page_->stop_refresh_timer();
}

std::vector<StoppableWorker> AppMarketPort::workers()
{
    if (!page_)
        return {};
    return page_->workers();
}

std::optional<StoppableWorker> AppMarketPort::chart_worker()
{
    if (!page_)
        return std::nullopt;
    return page_->chart_worker();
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

} // namespace brindle
