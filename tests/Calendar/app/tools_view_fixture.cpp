#include "tools_view_fixture.h"

#include <stdexcept>

namespace brindle::test {

namespace {

struct CountingFileSearch final : FileSearchPort {
    std::shared_ptr<PageHookCounts> c;
    explicit CountingFileSearch(std::shared_ptr<PageHookCounts> counts) : c(std::move(counts)) {}
    void stop_verify_timer() override {}
    void cancel_index_work() override {}
    void cancel_verify(bool) override {}
    void stop_usn_monitors() override {}
    void checkpoint_all() override {}
    void stop_watch_registration(int) override {}
    bool page_built() override { return c->page_built; }
    void start_file_search() override
    {
        ++c->start_search;
        if (c->search_throws)
            throw std::runtime_error("index not ready");
    }
    void fs_park() override { ++c->fs_park; }
    void fs_resume() override { ++c->fs_resume; }
};

struct CountingMarket final : MarketPort {
    std::shared_ptr<PageHookCounts> c;
    explicit CountingMarket(std::shared_ptr<PageHookCounts> counts) : c(std::move(counts)) {}
    void stop_refresh_timer() override {}
    std::vector<StoppableWorker> workers() override { return {}; }
    std::optional<StoppableWorker> chart_worker() override { return std::nullopt; }
    void close_chart_window() override {}
    void market_on_show() override { ++c->market_on_show; }
    void market_park() override { ++c->market_park; }
    void market_resume() override { ++c->market_resume; }
};

} // namespace

ToolsWindow::ToolsWindow(const QByteArray& config_json)
{
    if (!config_json.isEmpty())
        write_bytes(data.file(QStringLiteral("config.json")), config_json);
    AppFeatures f = AppFeatures::null_features();
    f.tools.reset();
    f.file_search = std::make_unique<CountingFileSearch>(counts);
    f.market = std::make_unique<CountingMarket>(counts);
    w = std::make_unique<BrindleCalendarApp>(std::move(f));
    auto fake = std::make_unique<FakeWorkingSet>();
    layer = fake.get();
    w->set_working_set_layer(std::move(fake));
}

ToolsWindow::~ToolsWindow()
{
    if (w)
        w->close();
}

} // namespace brindle::test
