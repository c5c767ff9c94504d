// The curve column: new series from the spark worker, retries for rows still
// without one, and the curves drawn from the cache.
#include "market/ui/market_page.h"

#include <QLabel>
#include <QTableWidget>

#include <algorithm>

#include "Calendar/core/safe_slot.h"
#include "market/market_spark_pixmap.h"
#include "market/ui/market_chart_window.h"
#include "market/ui/market_page_cells.h"

namespace brindle {

namespace {

constexpr int kSparkRetryMax = 3;
constexpr int kSparkRetryDelayMs = 5000;

} // namespace

void MarketPage::on_sparks(const SparkMap& data)
{
    for (const auto& [key, entry] : data) {
        if (entry.pts.empty())
            continue;
        sparks_[key] = entry;
        // The open intraday chart of this code follows the new series.
        if (chart_ && chart_->isVisible() && chart_->mode() == QLatin1String("minute") && chart_->code() == key) {
            chart_->set_intraday(entry.pts, entry.pre);
            chart_->redraw();
            chart_->raise();
        }
    }
    if (!data.empty() && settings_.value("show_curve", true))
        recurve();
    spark_schedule_retry();
}

QStringList MarketPage::spark_missing() const
{
    QStringList missing;
    for (const WatchItem& item : watch_) {
        const auto found = sparks_.find(item.key);
        if (found == sparks_.end() || found->second.pts.empty())
            missing << item.key;
    }
    return missing;
}

void MarketPage::spark_schedule_retry()
{
    if (!host_.defer || !settings_.value("show_curve", true) || watch_.empty())
        return;
    const QStringList missing = spark_missing();
    if (missing.isEmpty()) {
        spark_retry_n_ = 0;
        return;
    }
    if (spark_retry_n_ >= kSparkRetryMax)
        return;
    ++spark_retry_n_;
    const QPointer<MarketPage> page(this);
    host_.defer(kSparkRetryDelayMs,
                safe_slot(QStringLiteral("MarketPage.spark_retry"),
                          [page, missing] {
                              if (page)
                                  page->spark_retry(missing);
                          }),
                QStringLiteral("market_spark_retry"));
}

void MarketPage::spark_retry(const QStringList& missing)
{
    if (parked_ || !settings_.value("show_curve", true))
        return;
    const QStringList still = spark_missing();
    QStringList keys;
    for (const QString& key : missing)
        if (still.contains(key))
            keys << key;
    if (!keys.isEmpty())
        worker(QStringLiteral("sparks"))->submit({++next_request_, keys, {}});
}

void MarketPage::draw_curve(QLabel* label, const QString& key, const QColor& up, const QColor& down)
{
    const auto sp = sparks_.find(key);
    if (sp != sparks_.end() && !sp->second.pts.empty()) {
        const int sw = std::max(8, table_->columnWidth(2) - 4);
        const int sh = std::max(12, kMarketRowHeight - 4);
        // A sparkline is drawn again only when its series, size or colours
        // changed: a quote refresh leaves most of them alone.
        const QString drawn = QStringLiteral("%1|%2|%3|%4x%5@%6|%7|%8")
                                  .arg(key)
                                  .arg(sp->second.ts, 0, 'g', 17)
                                  .arg(sp->second.pts.size())
                                  .arg(sw)
                                  .arg(sh)
                                  .arg(market_dpr())
                                  .arg(up.name(QColor::HexArgb), down.name(QColor::HexArgb));
        if (label->property(kMarketSparkDrawnProperty).toString() != drawn) {
            label->setPixmap(market_make_spark(sp->second, up, down, sw, sh));
            label->setProperty(kMarketSparkDrawnProperty, drawn);
        }
    } else if (!label->property(kMarketSparkDrawnProperty).toString().isEmpty() || !label->pixmap().isNull()) {
        label->clear();
        label->setProperty(kMarketSparkDrawnProperty, QString());
    }
}

void MarketPage::recurve()
{
    // Each curve drawn again from the cache at the column's current width.
    if (!table_ || !settings_.value("show_curve", true))
        return;
    const QColor up = setting_color("up_color", "#e53935");
    const QColor down = setting_color("down_color", "#2e7d32");
    for (int r = 0; r < table_->rowCount(); ++r) {
        const std::optional<WatchItem> w = row_watch(r);
        if (!w)
            continue;
        if (auto* label = qobject_cast<QLabel*>(table_->cellWidget(r, 2)))
            draw_curve(label, w->key, up, down);
    }
}

} // namespace brindle
