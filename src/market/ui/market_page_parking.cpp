// Idle parking while the page is out of sight.
#include "market/ui/market_page.h"

#include <QLabel>
#include <QTimer>

#include "market/ui/market_page_cells.h"

namespace brindle {

void MarketPage::park()
{
    if (parked_)
        return;
    parked_ = true;
    auto_before_park_ = market_timer_->isActive();
    market_timer_->stop();
    sparks_.clear();
    klines_.clear();
    sparks_ts_ = 0;
    klines_ts_ = 0;
    spark_retry_n_ = 0;
    for (const QPointer<QWidget>& widget : pool_[QStringLiteral("curve")]) {
        if (auto* label = qobject_cast<QLabel*>(widget.data())) {
            label->clear();
            label->setProperty(kMarketSparkDrawnProperty, QString());
        }
    }
}

void MarketPage::resume()
{
    if (!parked_)
        return;
    parked_ = false;
    spark_retry_n_ = 0;
    if (settings_.value("show_curve", true))
        refresh_sparks(true);
    if (auto_before_park_)
        market_timer_->start(market_interval_seconds(settings_) * 1000);
}

void MarketPage::on_show()
{
    resume();
    if (!watch_.empty())
        refresh();
}

} // namespace brindle
