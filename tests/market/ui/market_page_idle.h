#pragma once
// Waits until no market worker of the page has work queued or running and
// every answer they sent has been handled: the point after which a request
// the page did not make can no longer come.
#include <QCoreApplication>
#include <QTest>

#include "market/market_chart_worker.h"
#include "market/market_net_worker.h"
#include "market/ui/market_page.h"

namespace brindle::testmarket {

inline bool market_page_workers_busy(const MarketPage& page)
{
    for (const StoppableWorker& w : page.workers())
        if (auto* net = qobject_cast<MarketNetWorker*>(w.thread); net && net->is_busy())
            return true;
    if (const std::optional<StoppableWorker> chart = page.chart_worker())
        if (auto* worker = qobject_cast<MarketChartWorker*>(chart->thread); worker && worker->is_busy())
            return true;
    return false;
}

inline bool market_page_settled(const MarketPage& page, int bound_ms = 5000)
{
    return QTest::qWaitFor(
        [&] {
            if (market_page_workers_busy(page))
                return false;
            // Answers sent before the worker went idle start no new work.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            return !market_page_workers_busy(page);
        },
        bound_ms);
}

} // namespace brindle::testmarket
