// The window's market quote page (tools page 2) and its shutdown port.
#include "Calendar/app/app_market_port.h"
#include "Calendar/app/app_style_host.h"
#include "Calendar/app/brindle_calendar_app.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/holiday_manager.h"

namespace brindle {

QWidget* BrindleCalendarApp::_create_market_page()
{
    MarketPageHost host;
    host.data_dir = data_dir();
    std::weak_ptr<HolidayManager> holidays = holiday_manager_;
    host.holiday_type = [holidays](const QString& date) -> std::optional<QString> {
        if (auto manager = holidays.lock())
            return manager->get_holiday_type(date);
        return std::nullopt;
    };
    host.defer = [this](double ms, std::function<void()> fn, const QString& key) { _defer(ms, std::move(fn), key); };
    host.accent = [this] { return style_host_ ? style_host_->tools_page_text_color() : QColor(Qt::black); };
    auto* page = new MarketPage(std::move(host));
    features_.market = std::make_unique<AppMarketPort>(page, [this] { _mem_release_self(); });
    return page;
}

} // namespace brindle
