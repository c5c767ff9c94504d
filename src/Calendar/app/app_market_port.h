#pragma once
// The market port over the window's own quote page: shutdown stops its
// refresh timer and its resident workers. The hover chart window does not
// exist yet, so there is no chart worker to stop.
#include <QPointer>

#include "Calendar/app/feature_ports.h"
#include "market/market_page.h"

namespace brindle {

class AppMarketPort final : public MarketPort {
public:
    explicit AppMarketPort(MarketPage* page) : page_(page) {}

    void stop_refresh_timer() override;
    std::vector<StoppableWorker> workers() override;
    std::optional<StoppableWorker> chart_worker() override { return std::nullopt; }
    void close_chart_window() override {}

private:
    QPointer<MarketPage> page_;
};

}  // namespace brindle
