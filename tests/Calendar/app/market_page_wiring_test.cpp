// The window's own quote page: it takes the title bar's text colour when it
// is built and again through the window's style path when that colour
// changes, and closing the window stops the chart worker and closes the
// chart window.
#include "Calendar/app/app_style_host.h"
#include "Calendar/app/brindle_calendar_app.h"
#include "Calendar/core/config.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/marketdata/market_endpoints.h"
#include "market/ui/market_chart_window.h"
#include "market/ui/market_page.h"
#include "support/hand_clock_deadline.h"
#include "support/temp_data_dir.h"
#include "window_clicks.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace brindle {
namespace {

class MarketPageWiringTest : public ::testing::Test {
protected:
    test::TempDataDir data_;
    std::unique_ptr<BrindleCalendarApp> window_;

    // Every market request goes to a closed local port and fails at once.
    void SetUp() override { MarketEndpoints::set_current(MarketEndpoints::all_at("https://127.0.0.1:9")); }

    MarketPage* open_market_page()
    {
        window_->show();
        window_->widgets().tools_toggle_btn->click();
        test::click_tool_tab(*window_, 2);
        return window_->findChild<MarketPage*>();
    }
    void TearDown() override
    {
        if (window_)
            window_->close();
        window_.reset();
        _wait_all_live_threads();
        MarketEndpoints::reset_current();
    }
};

TEST_F(MarketPageWiringTest, ThePageTakesTheTitleTextColourThroughTheWindowsStylePath)
{
    window_ = std::make_unique<BrindleCalendarApp>();
    // A title colour that vanishes on the window's own ground gives way to black.
    window_->config().set("title_text_color", "#f0f0f0");
    MarketPage* page = open_market_page();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->refresh_button()->styleSheet().contains("color: #000000"));
    EXPECT_TRUE(page->auto_check()->styleSheet().contains("#000000"));

    window_->config().set("title_text_color", "#204080");
    window_->features().styles->apply_tools_styles();
    EXPECT_TRUE(page->refresh_button()->styleSheet().contains("border: 1px solid #204080"));
    EXPECT_TRUE(page->refresh_button()->styleSheet().contains("rgba(32,64,128,0.12)"));
    EXPECT_TRUE(page->auto_check()->styleSheet().contains("#204080"));
    EXPECT_TRUE(page->status_label()->styleSheet().contains("color: #204080"));
    EXPECT_TRUE(page->search_edit()->styleSheet().contains("border: 1px solid #204080"));
}

TEST_F(MarketPageWiringTest, ClosingTheWindowStopsTheChartWorkerAndClosesTheChart)
{
    window_ = std::make_unique<BrindleCalendarApp>();
    MarketPage* page = open_market_page();
    ASSERT_NE(page, nullptr);
    MarketChartWindow* chart = page->chart_window();
    // The chart asks its worker, which is still there when the window closes.
    chart->show_chart("kline", "sz999999", "X");
    ASSERT_TRUE(chart->isVisible());
    ASSERT_TRUE(chart->worker());
    QPointer<MarketChartWorker> worker = chart->worker();
    // The close's budget stands still: on a loaded machine its saves could
    // spend it before the worker's wait, which then waits for nothing.
    const test::HandClockDeadline clock;
    // The close's wait for the worker waits for its end: told to stop, it may
    // be scheduled later than the close's own bound on a loaded machine.
    bool waited = false;
    _set_live_thread_gate_hooks({[&clock] { return clock.now_ms_; },
                                 [&](QThread* thread, int timeout_ms) {
                                     const bool ours = thread == worker.data();
                                     waited = waited || ours;
                                     return thread->wait(QDeadlineTimer(ours ? 30000 : timeout_ms));
                                 }});
    window_->close();
    EXPECT_FALSE(chart->isVisible());
    ASSERT_TRUE(worker);
    EXPECT_TRUE(waited);
    EXPECT_TRUE(worker->isFinished());
}

} // namespace
} // namespace brindle
