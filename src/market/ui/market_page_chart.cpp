// The hover chart window: shown after a rest on a name or curve cell, hidden
// soon after the pointer leaves, kept centred on the main window.
#include "market/ui/market_page.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "Calendar/core/crash_log.h"
#include "Calendar/core/safe_slot.h"
#include "Calendar/marketdata/market_fetch_log.h"
#include "market/market_row_values.h"
#include "market/ui/market_chart_window.h"

namespace brindle {

void MarketPage::build_chart_window()
{
    MarketChartHost host;
    host.owner_geometry = [this] { return window()->geometry(); };
    host.screen_area = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt;
    };
    host.setting_text = [this](const char* key, const char* fallback) {
        const auto it = settings_.find(key);
        return it != settings_.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                        : QString::fromLatin1(fallback);
    };
    host.wall_now = host_.fetch.wall_now;
    host.log_err = [](const QString& line) { market_log_line(line); };
    host.sparks = &sparks_;
    host.klines = &klines_;
    host.fetch = host_.chart_fetch;
    chart_ = std::make_unique<MarketChartWindow>(std::move(host));
    chart_show_timer_ = new QTimer(this);
    chart_show_timer_->setSingleShot(true);
    connect(chart_show_timer_, &QTimer::timeout, this,
            safe_slot(QStringLiteral("MarketPage._market_show_deferred"), [this] { show_deferred(); }));
    chart_hide_timer_ = new QTimer(this);
    chart_hide_timer_->setSingleShot(true);
    connect(chart_hide_timer_, &QTimer::timeout, this,
            safe_slot(QStringLiteral("MarketPage._market_hide_chart"), [this] { hide_chart(); }));
    chart_->set_on_enter([this] {
        chart_hide_timer_->stop();
        chart_show_timer_->stop();
    });
    chart_->set_on_leave([this] { chart_hide_timer_->start(200); });
}

void MarketPage::chart_hover(int row, int column)
{
    if (!settings_.value("hover_chart", true)) {
        hide_chart();
        return;
    }
    const std::optional<WatchItem> w = row_watch(row);
    if (!w || (column != 1 && column != 2)) {
        chart_hide_soon();
        return;
    }
    const QString mode = column == 1 ? QStringLiteral("kline") : QStringLiteral("minute");
    chart_hide_timer_->stop();
    // Resting again on the cell of the chart shown changes nothing: the
    // user's zoom and pan stay.
    if (chart_->isVisible() && chart_want_ == std::pair(mode, w->key))
        return;
    chart_hover_ = std::make_tuple(mode, w->key, market_page_name(*w, quotes_));
    chart_show_timer_->start(1000);
}

void MarketPage::show_deferred()
{
    if (!chart_hover_)
        return;
    const auto& [mode, key, name] = *chart_hover_;
    chart_want_ = std::pair(mode, key);
    std::optional<SparkEntry> data;
    if (const auto it = sparks_.find(key);
        mode == QLatin1String("minute") && it != sparks_.end() && !it->second.pts.empty())
        data = it->second;
    chart_->show_chart(mode, key, name, data);
}

void MarketPage::hide_chart()
{
    chart_want_.reset();
    chart_hover_.reset();
    chart_show_timer_->stop();
    chart_hide_timer_->stop();
    chart_->hide();
}

void MarketPage::chart_hide_soon()
{
    chart_show_timer_->stop();
    chart_hover_.reset();
    if (chart_->isVisible())
        chart_hide_timer_->start(200);
}

void MarketPage::recenter_chart()
{
    // The open chart follows the main window: 90 % of its size, centred on it.
    if (!chart_ || !chart_->isVisible())
        return;
    try {
        chart_->center_on(window()->geometry());
        chart_->redraw();
    } catch (const std::exception&) {
        // a window that cannot be placed keeps its place
        _log_exc(QStringLiteral("MarketPage.recenter_chart"));
    }
}

void MarketPage::close_chart_window()
{
    if (chart_)
        hide_chart();
}

} // namespace brindle
