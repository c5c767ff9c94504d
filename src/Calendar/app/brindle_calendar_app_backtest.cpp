// The window's backtest page (tools page 3): built over the engine when it
// is present, else the one notice label.
#include "Calendar/app/brindle_calendar_app.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "Calendar/app/defer_queue.h"
#include "Calendar/app/mem_release_run.h"
#include "Calendar/backtest/bt_minute_popup_slots.h"
#include "Calendar/backtest/bt_page.h"
#include "Calendar/backtest/bt_result_views.h"
#include "Calendar/core/config.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/widgets/setting_save.h"
#include "market/market_page_files.h"
#include "market/ui/market_page.h"

namespace brindle {

ToolPageParts BrindleCalendarApp::_create_backtest_page_parts()
{
    ToolPageParts parts;
    if (!features_.backtest->present()) {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(new QLabel(QStringLiteral("回测引擎(bt_core)加载失败，请检查 bt_core 是否缺失。")));
        parts.page.reset(page);
        return parts;
    }
    BacktestPageHost host;
    host.config_get = [this](const std::string& key, const Json& fallback) { return config_->get(key, fallback); };
    host.config_set = [this](const std::string& key, const Json& value,
                             std::function<void(std::exception_ptr)> not_saved) {
        save_setting_later([&] { config_->set(key, value); },
                           [not_saved = std::move(not_saved)](std::exception_ptr error) {
                               if (error && not_saved)
                                   not_saved(error);
                           });
    };
    host.defer = [this](double ms, std::function<void()> fn, const QString& key) { _defer(ms, std::move(fn), key); };
    host.defer_pending = [this](const QString& key) { return defer_queue_->contains(key); };
    host.closing = [this] { return closing_; };
    host.engine_present = [this] { return features_.backtest->present(); };
    host.mem_release = [this](std::function<void(std::pair<int, int>)> done) {
        _mem_release_in_background([done = std::move(done)](const MemReleaseCounts& counts) {
            done({counts.trimmed, counts.skipped});
        });
    };
    host.mem_release_status = [this] { return ui_.mem_release_status; };
    // Made in the tools stack it goes into: moved there once built, its
    // whole tree would be polished again.
    auto* page = new BacktestPage(std::move(host), ui_.tools_stack, BtPageBuild::parameters_first);
    parts.page.reset(page);
    parts.rest.push_back([page] { page->build_rest(); });
    parts.rest.push_back([this, page] {
        // Stock names come from the market page's watch list first, then
        // from the quote services on the views' own lookup thread.
        auto names = std::make_unique<BtNameResolver>([this] {
            if (const auto* market = qobject_cast<const MarketPage*>(ui_.market_page))
                return market->watch();
            // The market page is not built before it is first shown: its stored list.
            return MarketPageFiles(data_dir()).load_watch();
        });
        page->set_result_slots(std::make_unique<BtResultViews>(page->result_views_host(), std::move(names)));
        // The minute-bar popup fetches from the server the page last applied.
        page->set_popup_slots(std::make_unique<BtMinutePopupSlots>(page->widgets().bt_kline_canvas, this, [page] {
            const std::optional<BtDataServer> server = page->applied_data_server();
            return server ? MinuteDataServer{server->host, server->port, server->source_tag} : MinuteDataServer{};
        }));
        features_.backtest->attach_page(page);
    });
    return parts;
}

} // namespace brindle
