// The popup controller on the real K-line canvas, fetching from the fake
// Tickvault server on a free loopback port: the dwell opens the popup on the
// engine's bars, other periods are fetched, aligned, cached and shown, one
// fetch at a time with the newest request waiting, empty provisional periods
// step down, stale results start the waiting request, the grace hides, and
// shutdown waits for the fetch.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTcpServer>
#include <QTimer>
#include <QLabel>
#include <QPushButton>

#include <condition_variable>
#include <mutex>

#include "Calendar/backtest/bt_canvas.h"
#include "Calendar/backtest/bt_canvas_minute_source.h"
#include "Calendar/backtest/bt_minute_controller.h"
#include "Calendar/backtest/bt_minute_popup.h"
#include "Calendar/backtest/bt_minute_popup_slots.h"
#include "Calendar/core/live_threads.h"
#include "bt_core/engine_settings.h"
#include "bt_core/response_cache.h"
#include "bt_core/tickvault_fake_server.h"
#include "support/signal_counter.h"

namespace brindle {
namespace {

// The fake server's close of 2025-01-02 at a minute of the session.
double controller_test_server_close(int hhmm)
{
    const int minute = hhmm / 100 * 60 + hhmm % 100;
    const int e = minute <= 690 ? minute - 570 : 120 + (minute - 780);
    return 20.0 + 0.001 * (e + 1);
}

// Holds every minute-table answer of the fake server until released.
class ControllerTestGate {
public:
    void close()
    {
        std::lock_guard g(m_);
        open_ = false;
    }
    void open()
    {
        {
            std::lock_guard g(m_);
            open_ = true;
        }
        cv_.notify_all();
    }
    void pass()
    {
        std::unique_lock g(m_);
        cv_.wait_for(g, std::chrono::seconds(20), [this] { return open_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = true;
};

class MinuteControllerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }

    void SetUp() override
    {
        bt::reload_engine([](const char* name) -> std::optional<std::string> {
            if (std::string(name) == "TICKVAULT_URL")
                return std::string();
            return std::nullopt;
        });
        bt::set_default_cache_dir(cache_.path().toStdString());
        server_.set_script([this](const bt::test::TickvaultQueryParts&, testnet::TestReply&) {
            gate_.pass();
            return false;
        });
        source_ = std::make_unique<BtCanvasMinuteSource>(&canvas_);
        controller_ = std::make_unique<BtMinuteController>(source_.get(), &main_window_);
        controller_->set_data_server(QStringLiteral("127.0.0.1"), server_.port(), QStringLiteral("tickvault(本地)"));
        connect_minute_controller(&canvas_, controller_.get());
        main_window_.setGeometry(0, 0, 1000, 700);
    }

    void TearDown() override
    {
        gate_.open();
        if (controller_)
            controller_->wait_minute_worker(8000);
        controller_.reset();
        bt::set_default_cache_dir("");
    }

    // Three daily candles (2025-01-02, -03, -06), trades on the first two;
    // engine bars of the first day at `gran`, 12-digit dates, closes at
    // 0.98 of the server's.
    void load_chart(const QString& gran, bool engine_bars = true, std::int64_t first_day = 20250102)
    {
        bt::BarList days;
        for (std::int64_t d : {first_day, first_day + 1, first_day + 4}) {
            bt::BarRecord b;
            b.date = d;
            b.open = 19.5;
            b.high = 20.6;
            b.low = 19.4;
            b.close = 20.4;
            days.push_back(b);
        }
        days[0].pre_close = 19.0;
        std::vector<BtTradeRow> trades = {
            {0LL, std::string("x"), std::string("B"), 19.61, 300.0, 4LL, std::string("202501020935")},
            {0LL, std::string("x"), std::string("S"), 19.70, 300.0, 9LL, std::string("202501021000")},
            {1LL, std::string("x"), std::string("B"), 20.10, 100.0, 0LL, std::string()},
        };
        canvas_.set_candle_bars(days, trades, QStringLiteral("K"));
        canvas_.set_stock_code(QStringLiteral("000001"));
        canvas_.set_stock_name(QStringLiteral("平安银行"));
        canvas_.set_gran(gran);
        std::map<QString, bt::BarList> intraday;
        if (engine_bars) {
            bt::BarList local;
            for (int hhmm = 931; hhmm <= 1000; ++hhmm) {
                if (hhmm % 100 >= 60)
                    continue;
                bt::BarRecord b;
                b.date = 202501020000LL + hhmm;
                b.close = controller_test_server_close(hhmm) * 0.98;
                b.open = b.high = b.low = b.close;
                local.push_back(b);
            }
            std::reverse(local.begin(), local.end()); // stored out of order
            intraday[QString::number(first_day)] = local;
        }
        canvas_.set_intraday_map(BtIntradayBars(intraday));
    }

    BtMinutePopup* popup() const { return controller_->popup(); }
    bool popup_shows(const QString& freq) const
    {
        return popup() && popup()->freq() == freq && !popup()->chart().bars.empty();
    }

    QTemporaryDir cache_;
    ControllerTestGate gate_;
    bt::test::FakeTickvault server_;
    QWidget main_window_;
    BtCanvas canvas_;
    std::unique_ptr<BtCanvasMinuteSource> source_;
    std::unique_ptr<BtMinuteController> controller_;
};

TEST_F(MinuteControllerTest, DwellOnATradedCandleOpensThePopupOnTheEnginesBars)
{
    load_chart(QStringLiteral("1m"));
    canvas_.resize(800, 500);
    canvas_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas_));
    QTRY_VERIFY(!canvas_.body_rects().empty());
    std::optional<BtBodyRect> body;
    for (const auto& [gi, r] : canvas_.body_rects())
        if (gi == 0)
            body = r;
    ASSERT_TRUE(body.has_value());
    QTest::mouseMove(&canvas_, QPoint(int((body->x0 + body->x1) / 2), (body->y0 + body->y1) / 2));
    QTRY_VERIFY_WITH_TIMEOUT(popup() && popup()->isVisible(), 3000);

    const MinuteHoverState& hover = *controller_->hover_state();
    EXPECT_EQ(hover.code, "sz000001");
    EXPECT_EQ(hover.date8, "20250102");
    EXPECT_EQ(hover.pre, 19.0);
    EXPECT_LT(hover.local.front().date, hover.local.back().date);
    ASSERT_EQ(hover.trades.size(), 2u);
    EXPECT_EQ(hover.trades[0].ts, "202501020935");
    EXPECT_EQ(popup()->freq(), "1m");
    EXPECT_EQ(popup()->chart().bars.size(), 30u);
    EXPECT_TRUE(popup()->chart().idx_valid);
    EXPECT_EQ(popup()->name_label()->text(), "平安银行  2025-01-02");
    EXPECT_EQ(popup()->geometry(), QRect(50, 35, 900, 630));
    EXPECT_TRUE(controller_->minute_cache().contains({"sz000001", "20250102", "1m"}));
    EXPECT_EQ(controller_->worker(), nullptr);
    EXPECT_TRUE(server_.queries().empty());

    // A second hover reuses the one window and its one connection.
    BtMinutePopup* first = popup();
    QSignalSpy picks(first, &BtMinutePopup::freqPicked);
    controller_->_bt_show_minute_popup(1);
    EXPECT_EQ(popup(), first);
    EXPECT_EQ(controller_->hover_state()->date8, "20250103");
}

TEST_F(MinuteControllerTest, RequestsWithoutACandleOrAQuoteKeyChangeNothing)
{
    load_chart(QStringLiteral("1m"));
    for (qint64 gi : {-1LL, 3LL})
        controller_->_bt_show_minute_popup(gi);
    canvas_.set_stock_code(QStringLiteral("abc"));
    controller_->_bt_show_minute_popup(0);
    canvas_.set_stock_code(QString());
    controller_->_bt_show_minute_popup(0);
    EXPECT_FALSE(controller_->hover_state().has_value());
    EXPECT_EQ(popup(), nullptr);
}

TEST_F(MinuteControllerTest, AnotherPeriodIsFetchedAlignedCachedAndShown)
{
    load_chart(QStringLiteral("1m"));
    controller_->_bt_show_minute_popup(0);
    controller_->_bt_popup_pick_freq(QStringLiteral("5m"));
    EXPECT_EQ(controller_->hover_freq(), "5m");
    EXPECT_EQ(popup()->msg(), "分钟数据加载中…");
    ASSERT_TRUE(controller_->pending().has_value());
    EXPECT_EQ(controller_->pending()->key, (MinuteKey{"sz000001", "20250102", "5m"}));
    QTRY_VERIFY_WITH_TIMEOUT(popup_shows("5m"), 15000);

    const bt::BarList& bars = popup()->chart().bars;
    EXPECT_EQ(bars.front().date, 20250102093500);
    // Rescaled by the median ratio 0.98, to 3 places.
    EXPECT_NEAR(bars.front().close, controller_test_server_close(935) * 0.98, 0.0011);
    EXPECT_FALSE(popup()->chart().idx_valid);
    const auto cached = controller_->minute_cache().find({"sz000001", "20250102", "5m"});
    ASSERT_NE(cached, controller_->minute_cache().end());
    EXPECT_EQ(cached->second, bars);

    // Back and forth: both keys come from the cache, nothing is fetched.
    const std::size_t queries = server_.queries().size();
    controller_->_bt_popup_pick_freq(QStringLiteral("1m"));
    EXPECT_TRUE(popup_shows("1m"));
    controller_->_bt_popup_pick_freq(QStringLiteral("5m"));
    EXPECT_TRUE(popup_shows("5m"));
    EXPECT_EQ(controller_->worker(), nullptr);
    EXPECT_EQ(server_.queries().size(), queries);
    // Periods not offered, unknown keys and picks without a hover are ignored.
    controller_->_bt_popup_pick_freq(QStringLiteral("30m"));
    controller_->_bt_popup_pick_freq(QStringLiteral("15m"));
    EXPECT_EQ(popup()->freq(), "5m");
    controller_->clear_minute_state();
    controller_->_bt_popup_pick_freq(QStringLiteral("1m"));
    EXPECT_EQ(popup()->freq(), "5m");
    EXPECT_TRUE(controller_->minute_cache().empty());
}

TEST_F(MinuteControllerTest, APickDuringAFetchWaitsAndGoesOutAfterIt)
{
    load_chart(QStringLiteral("1d"), false);
    gate_.close();
    controller_->_bt_show_minute_popup(0);
    QPointer<BtMinuteWorker> first = controller_->worker();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->freq(), "1m");
    controller_->_bt_popup_pick_freq(QStringLiteral("5m"));
    EXPECT_EQ(controller_->worker(), first.data()); // refused: one at a time
    EXPECT_EQ(controller_->pending()->key.freq, "5m");
    EXPECT_EQ(popup()->msg(), "分钟数据加载中…");
    EXPECT_EQ(popup()->freq(), "5m");
    gate_.open();
    QTRY_VERIFY_WITH_TIMEOUT(popup_shows("5m"), 15000);
    EXPECT_TRUE(controller_->minute_cache().contains({"sz000001", "20250102", "1m"}));
    EXPECT_EQ(controller_->minute_cache().at({"sz000001", "20250102", "1m"}).size(), 241u);
    EXPECT_EQ(popup()->chart().bars.size(), 48u);
}

TEST_F(MinuteControllerTest, EmptyProvisionalPeriodsStepDownToThirtyMinutes)
{
    // A two-hour granularity offers 1m and 5m provisionally; the day lies
    // before the server's first minute day, so every period is empty.
    load_chart(QStringLiteral("120m"), false, 20241202);
    controller_->_bt_show_minute_popup(0);
    EXPECT_TRUE(controller_->hover_state()->probe);
    QTRY_VERIFY_WITH_TIMEOUT(popup()->freq() == "30m" && popup()->msg() == "该交易日无分钟数据", 15000);
    EXPECT_EQ(popup()->avail(), (PeriodAvail{{"1m", false}, {"5m", false}, {"30m", true}}));
    EXPECT_EQ(controller_->hover_freq(), "30m");
    EXPECT_FALSE(controller_->hover_state()->probe);
    EXPECT_EQ(controller_->minute_cache().size(), 3u);
    EXPECT_TRUE(popup()->period_button("30m")->isChecked());
    QTRY_VERIFY(controller_->worker() == nullptr);
}

TEST_F(MinuteControllerTest, AStaleResultStartsTheWaitingRequest)
{
    load_chart(QStringLiteral("1d"), false);
    gate_.close();
    controller_->_bt_show_minute_popup(0); // 2025-01-02 fetch held at the server
    controller_->_bt_show_minute_popup(1); // 2025-01-03 waits
    EXPECT_EQ(controller_->pending()->key.date8, "20250103");
    gate_.open();
    QTRY_VERIFY_WITH_TIMEOUT(popup_shows("1m"), 15000);
    EXPECT_EQ(QString::number(popup()->chart().bars.front().date).left(8), "20250103");
    EXPECT_FALSE(controller_->minute_cache().contains({"sz000001", "20250102", "1m"}));
    EXPECT_TRUE(controller_->minute_cache().contains({"sz000001", "20250103", "1m"}));
}

TEST_F(MinuteControllerTest, GraceHidesOnlyWithTheCursorOutside)
{
    load_chart(QStringLiteral("1m"));
    controller_->_bt_show_minute_popup(0);
    ASSERT_TRUE(popup()->isVisible());
    QPoint cursor = popup()->frameGeometry().center();
    controller_->set_cursor_provider([&cursor] { return cursor; });

    emit canvas_.minuteHidden();
    EXPECT_TRUE(controller_->hide_timer()->isActive());
    EXPECT_EQ(controller_->hide_timer()->interval(), 260);
    QTRY_VERIFY_WITH_TIMEOUT(!controller_->hide_timer()->isActive(), 2000);
    EXPECT_TRUE(popup()->isVisible()); // the grace ran out with the cursor inside

    controller_->_bt_popup_leave();
    controller_->_bt_popup_enter(); // back within the grace
    EXPECT_FALSE(controller_->hide_timer()->isActive());

    cursor = QPoint(-500, -500);
    controller_->_bt_popup_leave();
    EXPECT_TRUE(popup()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!popup()->isVisible(), 2000);
    controller_->_bt_hide_minute_popup(); // hidden again, harmlessly
    EXPECT_FALSE(popup()->isVisible());
}

TEST_F(MinuteControllerTest, ShutdownWaitsForTheFetchAndDeletesThePopup)
{
    load_chart(QStringLiteral("1m"));
    gate_.close();
    controller_->_bt_show_minute_popup(0);
    controller_->_bt_popup_pick_freq(QStringLiteral("5m"));
    QPointer<BtMinuteWorker> worker = controller_->worker();
    ASSERT_TRUE(worker && worker->isRunning());
    QPointer<BtMinutePopup> shown = popup();
    controller_->close_minute_popup();
    EXPECT_EQ(controller_->popup(), nullptr);
    EXPECT_FALSE(shown->isVisible());
    gate_.open();
    controller_->wait_minute_worker(8000);
    EXPECT_TRUE(worker->isFinished());
    QTRY_VERIFY(shown.isNull());
    QTRY_VERIFY(worker.isNull()); // deleted itself after its thread ended
}

// A closed popup lives on until its deferred deletion; the events it sees
// meanwhile must not reach a controller that is gone.
TEST_F(MinuteControllerTest, AClosedPopupCallsNoControllerThatIsGone)
{
    load_chart(QStringLiteral("1m"));
    controller_->_bt_show_minute_popup(0);
    QPointer<BtMinutePopup> shown = popup();
    ASSERT_TRUE(shown);
    controller_->close_minute_popup();
    controller_.reset();
    ASSERT_TRUE(shown); // its deletion is still pending
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(shown.data(), &enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(shown.data(), &leave);
    QTRY_VERIFY(shown.isNull());
}

TEST_F(MinuteControllerTest, ShutdownStopsAFetchTheServerHoldsBack)
{
    load_chart(QStringLiteral("1m"));
    gate_.close(); // the server holds every reply until the test ends
    controller_->_bt_show_minute_popup(0);
    controller_->_bt_popup_pick_freq(QStringLiteral("5m"));
    QPointer<BtMinuteWorker> worker = controller_->worker();
    ASSERT_TRUE(worker && worker->isRunning());
    controller_->close_minute_popup();
    controller_->wait_minute_worker(8000);
    // Ended by the stop, with the reply still held back.
    EXPECT_TRUE(worker->isFinished());
}

TEST_F(MinuteControllerTest, PageSlotsDriveTheController)
{
    load_chart(QStringLiteral("1m"));
    int asked = 0;
    BtMinutePopupSlots page_slots(&canvas_, &main_window_, [&asked, this] {
        ++asked;
        return MinuteDataServer{QStringLiteral("127.0.0.1"), server_.port(), QString()};
    });
    page_slots.show_minute_popup(0);
    QPointer<BtMinutePopup> shown = page_slots.controller().popup();
    ASSERT_TRUE(shown && shown->isVisible());
    page_slots.pick_freq(QStringLiteral("5m"));
    EXPECT_EQ(asked, 1);
    QTRY_VERIFY_WITH_TIMEOUT(shown->freq() == "5m" && !shown->chart().bars.empty(), 15000);
    page_slots.reset_minute_state();
    EXPECT_TRUE(page_slots.controller().minute_cache().empty());
    EXPECT_FALSE(page_slots.controller().hover_state().has_value());
    page_slots.wait_minute_worker(8000);
    page_slots.close_minute_popup();
    QTRY_VERIFY(shown.isNull());
}

TEST(MinuteWorker, AlwaysReportsOnceWithItsOwnKey)
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
    std::optional<std::string> seen_host;
    std::optional<int> seen_port;
    auto* worker = new BtMinuteWorker(
        "sz000001", "20250102", QString(), nullptr, "127.0.0.1", std::nullopt, {},
        [&](const std::optional<std::string>& host, std::optional<int> port) -> std::unique_ptr<bt::BarClient> {
            seen_host = host;
            seen_port = port;
            throw std::runtime_error("no client");
        });
    test::SignalCounter done(worker, &BtMinuteWorker::done);
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    start_thread(worker);
    ASSERT_TRUE(done.wait_for(1, 5000));
    const auto result = done.at(0).at(0).value<MinuteFetchResult>();
    EXPECT_EQ(result.code, "sz000001");
    EXPECT_EQ(result.date8, "20250102");
    EXPECT_EQ(result.freq, "1m");
    EXPECT_TRUE(result.bars.empty());
    EXPECT_EQ(seen_host, "127.0.0.1");
    EXPECT_EQ(seen_port, 7899);

    // An unreachable server: an empty answer all the same.
    bt::reload_engine([](const char*) { return std::optional<std::string>(); });
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const int port = closed.serverPort();
    closed.close();
    auto* unreachable = new BtMinuteWorker("sz000001", "20250102", "5m", nullptr, "127.0.0.1", port);
    test::SignalCounter empty(unreachable, &BtMinuteWorker::done);
    QObject::connect(unreachable, &QThread::finished, unreachable, &QObject::deleteLater);
    start_thread(unreachable);
    ASSERT_TRUE(empty.wait_for(1, 30000));
    EXPECT_TRUE(empty.at(0).at(0).value<MinuteFetchResult>().bars.empty());
    EXPECT_EQ(empty.at(0).at(0).value<MinuteFetchResult>().freq, "5m");
}

} // namespace
} // namespace brindle
