// Quote, sparkline and K-line requests, manual and automatic, and the
// answers that come back from the workers.
#include "market/ui/market_page.h"

#include <QTimer>

#include "Calendar/marketdata/market_fetch_log.h"
#include "market/ui/market_chart_window.h"

namespace brindle {

void MarketPage::refresh(bool force)
{
    const bool show_curve = settings_.value("show_curve", true);
    if (!force && !trading_session()) {
        if (show_curve)
            refresh_sparks();
        const double now = host_.now().toMSecsSinceEpoch() / 1000.0;
        if (off_hours_hint_ < now - 60) {
            off_hours_hint_ = now;
            set_status(QStringLiteral("休市中（保持最新数据）"));
        }
        return;
    }
    QStringList keys;
    for (const WatchItem& w : watch_)
        keys << w.key;
    if (keys.isEmpty())
        return;
    const quint64 number = ++next_request_;
    if (!fetching_)
        latest_quotes_ = number;
    start_worker(QStringLiteral("quotes"), {number, keys, {}});
    if (show_curve)
        refresh_sparks();
    auto_refresh_open_chart();
}

void MarketPage::auto_refresh_open_chart()
{
    if (!chart_ || !chart_->isVisible() || chart_->mode() != QLatin1String("minute") || chart_->code().isEmpty())
        return;
    if (!trading_session())
        return;
    const QString code = chart_->code();
    if (const auto sp = sparks_.find(code);
        sp != sparks_.end() && sp->second.ts != 0 && host_.fetch.wall_now() - sp->second.ts < 60)
        return;
    worker(QStringLiteral("sparks"))->submit({++next_request_, {code}, {}});
}

void MarketPage::refresh_sparks(bool force)
{
    refresh_series(QStringLiteral("sparks"), sparks_ts_, 60, force);
}

void MarketPage::refresh_klines(bool force)
{
    refresh_series(QStringLiteral("klines"), klines_ts_, 180, force);
}

void MarketPage::refresh_series(const QString& mode, double& last_ts, double interval_s, bool force)
{
    const double now = host_.now().toMSecsSinceEpoch() / 1000.0;
    if (!force && now - last_ts < interval_s)
        return;
    if (watch_.empty())
        return;
    if (MarketNetWorker* w = workers_[mode]; w && w->is_busy())
        return;
    last_ts = now;
    QStringList keys;
    for (const WatchItem& item : watch_)
        keys << item.key;
    worker(mode)->submit({++next_request_, keys, {}});
}

void MarketPage::on_data(const QString& mode, quint64 request, const MarketWorkerValue& value)
{
    if (mode == QLatin1String("quotes")) {
        fetching_ = false;
        if (request != latest_quotes_)
            return; // an answer to an older request
        quotes_ = std::get<QuoteMap>(value);
        render();
        set_status(QStringLiteral("行情已更新 ") + host_.now().toString(QStringLiteral("HH:mm:ss")));
    } else if (mode == QLatin1String("search")) {
        if (request == latest_search_)
            show_search(std::get<std::vector<SearchHit>>(value));
    } else if (parked_) {
        return; // a chart answer that left before parking must not refill the caches
    } else if (mode == QLatin1String("sparks")) {
        on_sparks(std::get<SparkMap>(value));
    } else {
        const double now = host_.now().toMSecsSinceEpoch() / 1000.0;
        for (const auto& [key, rows] : std::get<KlineMap>(value))
            klines_[key] = {rows, now};
    }
}

void MarketPage::on_error(quint64, const QString& text)
{
    fetching_ = false;
    const QString shown = text.isEmpty() ? QStringLiteral("未知错误") : text;
    set_status(QStringLiteral("获取失败：") + shown);
    market_log_line(QStringLiteral("market %1").arg(text));
}

void MarketPage::toggle_auto(int state)
{
    const int secs = market_interval_seconds(settings_);
    if (state != 0) {
        market_timer_->start(secs * 1000);
        if (trading_session()) {
            refresh(true);
            set_status(QStringLiteral("自动刷新：开市每 %1 秒").arg(secs));
        } else {
            set_status(QStringLiteral("自动刷新：休市中（保持最新）"));
        }
    } else {
        market_timer_->stop();
        set_status(QStringLiteral("已停止自动刷新"));
    }
}

} // namespace brindle
