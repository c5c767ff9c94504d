#include "tools_view_fixture.h"

#include <stdexcept>

namespace brindle::test {

namespace {

struct CountingFileSearch final : FileSearchPort {
    std::shared_ptr<PageHookCounts> c_;
    explicit CountingFileSearch(std::shared_ptr<PageHookCounts> counts) : c_(std::move(counts)) { }
    void stop_verify_timer() override { }
    void cancel_index_work() override { }
    void cancel_verify(bool) override { }
    void stop_usn_monitors() override { }
    void checkpoint_all(int) override { }
    void stop_watch_registration(int) override { }
    bool page_built() override { return c_->page_built; }
    void start_file_search() override
    {
        ++c_->start_search;
        if (c_->search_throws)
            throw std::runtime_error("index not ready");
    }
    void fs_park() override { ++c_->fs_park; }
    void fs_resume() override { ++c_->fs_resume; }
};

struct CountingMarket final : MarketPort {
    std::shared_ptr<PageHookCounts> c_;
    explicit CountingMarket(std::shared_ptr<PageHookCounts> counts) : c_(std::move(counts)) { }
    void stop_refresh_timer() override { }
    std::vector<StoppableWorker> workers() override { return {}; }
    std::optional<StoppableWorker> chart_worker() override { return std::nullopt; }
    void close_chart_window() override { }
    void market_on_show() override { ++c_->market_on_show; }
    void market_park() override { ++c_->market_park; }
    void market_resume() override { ++c_->market_resume; }
};

} // namespace

ToolsWindow::ToolsWindow(const QByteArray& config_json)
{
    if (!config_json.isEmpty())
        write_bytes(data_.file(QStringLiteral("config.json")), config_json);
    AppFeatures f = AppFeatures::null_features();
    f.tools.reset();
    f.file_search = std::make_unique<CountingFileSearch>(counts_);
    f.market = std::make_unique<CountingMarket>(counts_);
    w_ = std::make_unique<BrindleCalendarApp>(std::move(f));
    auto fake = std::make_unique<FakeWorkingSet>();
    layer_ = fake.get();
    w_->set_working_set_layer(std::move(fake));
}

ToolsWindow::~ToolsWindow()
{
    if (w_)
        w_->close();
}

} // namespace brindle::test
