#pragma once
// The market port over the window's own quote page: shutdown stops its
// refresh timer and its resident workers; the tools view shows, parks and
// resumes it, and a park that happened trims the process's memory. The hover
// chart window's worker is stopped apart, then the window is closed.
#include <QPointer>

#include <functional>

#include "Calendar/app/feature_ports.h"
#include "market/ui/market_page.h"

namespace brindle {

class AppMarketPort final : public MarketPort {
public:
    AppMarketPort(MarketPage* page, std::function<void()> release_memory)
        : page_(page), release_memory_(std::move(release_memory))
    {
    }

    void stop_refresh_timer() override;
    std::vector<StoppableWorker> workers() override;
    std::optional<StoppableWorker> chart_worker() override;
    void close_chart_window() override;

    void market_on_show() override;
    void market_park() override;
    void market_resume() override;

private:
    QPointer<MarketPage> page_;
    std::function<void()> release_memory_;
};

} // namespace brindle
