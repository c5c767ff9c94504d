// The chart window offscreen with scripted fetches: cache use, requests,
// late answers and failures for another chart, the stale tooltip, the
// head bar, crosshair, drag-pan and wheel zoom, and the canvas forwarding.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <mutex>

#include "market/market_kline_painter.h"
#include "market/market_minute_painter.h"
#include "market/ui/market_chart_window.h"
#include "held_calls.h"

namespace brindle {
namespace {

KlineRows window_rows(int n, double first_close = 10.0)
{
    KlineRows rows;
    for (int i = 0; i < n; ++i) {
        const double c = first_close + i * 0.01;
        rows.push_back({QString::asprintf("2024-01-%02d", 1 + i % 28), c, c, c + 0.1, c - 0.1, 100});
    }
    return rows;
}

struct ScriptedChartFetch {
    std::mutex m;
    QStringList asked;
    testmarket::HeldCalls calls;
    bool stale = false;

    void enter(const QString& what)
    {
        {
            std::lock_guard lock(m);
            asked << what;
        }
        calls.enter();
    }
    QStringList asked_copy()
    {
        std::lock_guard lock(m);
        return asked;
    }
};

struct ChartWindowFixture : ::testing::Test {
    void SetUp() override
    {
        MarketChartHost host;
        host.owner_geometry = [] { return QRect(100, 50, 1200, 800); };
        host.screen_area = [] { return std::optional<QRect>(QRect(0, 0, 1920, 1040)); };
        host.setting_text = [](const char*, const char* fallback) { return QString::fromLatin1(fallback); };
        host.wall_now = [this] { return now_; };
        host.log_err = [this](const QString& line) { logged_ << line; };
        host.sparks = &sparks_;
        host.klines = &klines_;
        host.fetch.minute = [this](const QString& code) -> std::optional<IntradaySeries> {
            fetch_.enter("minute " + code);
            return IntradaySeries{10.0, {{"0930", 10, 100, 100000}, {"0931", 10.2, 200, 202000}}, fetch_.stale};
        };
        host.fetch.kline = [this](const QString& code, int count, const QString& period) -> std::optional<KlineRows> {
            fetch_.enter(QStringLiteral("kline %1 %2 %3").arg(code, period).arg(count));
            if (code == "bad")
                throw std::runtime_error("");
            if (code == "empty")
                return KlineRows{};
            return window_rows(code == "sz000003" ? 33 : 120);
        };
        win_ = std::make_unique<MarketChartWindow>(host);
    }
    void TearDown() override
    {
        fetch_.calls.set_held(false);
        if (win_)
            EXPECT_TRUE(win_->stop_worker(5000));
    }
    bool wait_text(const QString& t)
    {
        return QTest::qWaitFor([&] { return win_->canvas()->text() == t; }, 5000);
    }
    bool wait_picture()
    {
        return QTest::qWaitFor([&] { return !win_->canvas()->pixmap().isNull(); }, 5000);
    }

    double now_ = 100000;
    SparkMap sparks_;
    KlineCache klines_;
    QStringList logged_;
    ScriptedChartFetch fetch_;
    std::unique_ptr<MarketChartWindow> win_;
};

TEST_F(ChartWindowFixture, IntradayFromTheCacheNeedsNoRequestAndIsCentred)
{
    win_->show_chart("minute", "sz000001", "平安银行",
                     SparkEntry{10.0, {{"0930", 10, 1, 1000}, {"0931", 10.1, 2, 2000}}, now_});
    EXPECT_FALSE(win_->worker());
    EXPECT_FALSE(win_->canvas()->pixmap().isNull());
    EXPECT_FALSE(win_->head_bar()->isVisibleTo(win_.get()));
    EXPECT_EQ(win_->size(), QSize(1080, 720));
    EXPECT_EQ(win_->pos(), QPoint(160, 90));
    EXPECT_TRUE(win_->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(win_->windowFlags() & Qt::FramelessWindowHint);
}

TEST_F(ChartWindowFixture, IntradayFetchFillsTheCacheAndTheStaleTipComesAndGoes)
{
    fetch_.stale = true;
    win_->show_chart("minute", "sz000001", "平安银行");
    EXPECT_EQ(win_->canvas()->text(), "加载中…");
    ASSERT_TRUE(wait_picture());
    EXPECT_EQ(fetch_.asked_copy(), QStringList{"minute sz000001"});
    ASSERT_TRUE(sparks_.count("sz000001"));
    EXPECT_EQ(sparks_["sz000001"].ts, now_);
    EXPECT_TRUE(win_->canvas()->toolTip().startsWith("⚠"));
    fetch_.stale = false;
    win_->show_chart("minute", "sz000001", "平安银行");
    ASSERT_TRUE(QTest::qWaitFor([&] { return win_->canvas()->toolTip().isEmpty(); }, 5000));
}

TEST_F(ChartWindowFixture, DayKlinesFromAFreshCacheOnlyAndHeadInfo)
{
    KlineRows rows = window_rows(60);
    rows.front().close = 10.0;
    rows.back().close = 10.5;
    klines_["sz000001"] = {rows, now_ - 599};
    win_->show_chart("kline", "sz000001", "平安银行");
    EXPECT_FALSE(win_->worker());
    EXPECT_TRUE(win_->head_bar()->isVisibleTo(win_.get()));
    EXPECT_TRUE(win_->period_button("day")->isChecked());
    EXPECT_EQ(win_->price_text(), "10.50");
    EXPECT_EQ(win_->pct_text(), "+5.00%");
    klines_["sz000001"].second = now_ - 600;
    win_->show_chart("kline", "sz000001", "平安银行");
    ASSERT_TRUE(win_->worker());
    ASSERT_TRUE(wait_picture());
    EXPECT_EQ(fetch_.asked_copy(), QStringList{"kline sz000001 day 300"});
    EXPECT_EQ(klines_["sz000001"].first.size(), 120u);
}

TEST_F(ChartWindowFixture, LateAnswersForOtherChartsAreDropped)
{
    fetch_.calls.set_held(true);
    win_->show_chart("kline", "sh600000", "A");
    fetch_.calls.wait_entered(1);
    win_->show_chart("kline", "sz000002", "B");
    win_->show_chart("kline", "sz000003", "C");
    fetch_.calls.set_held(false);
    ASSERT_TRUE(wait_picture());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !win_->worker()->is_busy(); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(fetch_.asked_copy(), (QStringList{"kline sh600000 day 300", "kline sz000003 day 300"}));
    EXPECT_EQ(win_->code(), "sz000003");
    ASSERT_TRUE(win_->kl_layout());
    EXPECT_EQ(win_->kl_layout()->n, 33);     // C's rows, not A's 120
    EXPECT_FALSE(klines_.count("sh600000")); // A's late answer is neither shown nor filed
}

TEST_F(ChartWindowFixture, PeriodSwitchFilesOnlyItsOwnAnswer)
{
    klines_["sz000001"] = {window_rows(120), now_};
    win_->show_chart("kline", "sz000001", "X");
    fetch_.calls.set_held(true);
    win_->set_period("week");
    EXPECT_EQ(win_->canvas()->text(), "加载中…");
    fetch_.calls.wait_entered(1);
    win_->set_period("month"); // the week answer arrives after the switch
    fetch_.calls.set_held(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fetch_.asked_copy().size() == 2 && !win_->worker()->is_busy(); }, 5000));
    ASSERT_TRUE(wait_picture());
    EXPECT_EQ(fetch_.asked_copy(), (QStringList{"kline sz000001 week 300", "kline sz000001 month 300"}));
    EXPECT_TRUE(win_->period_button("month")->isChecked());
    // Back to week: nothing was filed for it, so it is fetched again.
    win_->set_period("week");
    ASSERT_TRUE(QTest::qWaitFor([&] { return fetch_.asked_copy().size() == 3; }, 5000));
    // Month was filed: served from the window's own cache.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !win_->worker()->is_busy(); }, 5000));
    QCoreApplication::processEvents();
    win_->set_period("month");
    EXPECT_FALSE(win_->canvas()->pixmap().isNull());
    EXPECT_EQ(fetch_.asked_copy().size(), 3);
    // A period switch in intraday mode does nothing.
    win_->show_chart("minute", "sz000001", "X", SparkEntry{10.0, {{"0930", 10, 1, 1000}}, now_});
    win_->set_period("day");
    EXPECT_EQ(win_->period(), "day");
    EXPECT_EQ(win_->mode(), "minute");
}

TEST_F(ChartWindowFixture, FailuresShowTextAndLogOnlyForTheLatestRequest)
{
    win_->show_chart("kline", "bad", "坏");
    ASSERT_TRUE(wait_text("加载失败：未知错误"));
    ASSERT_EQ(logged_.size(), 1);
    EXPECT_EQ(logged_[0], "chart kline bad: ");
    win_->show_chart("kline", "empty", "空");
    ASSERT_TRUE(wait_text("K线加载失败"));
}

TEST_F(ChartWindowFixture, AStopThatEndsTheWorkerInTimeDeletesItThenAndOnlyThen)
{
    win_->show_chart("minute", "sz000001", "平安银行");
    ASSERT_TRUE(wait_picture());
    const QPointer<MarketChartWorker> stopped = win_->worker();
    ASSERT_TRUE(stopped);
    QSignalSpy destroyed(stopped.data(), &QObject::destroyed);
    EXPECT_TRUE(win_->stop_worker(5000));
    EXPECT_FALSE(stopped);
    EXPECT_EQ(destroyed.count(), 1);
    EXPECT_FALSE(win_->worker());
    // The next fetch makes a worker of its own and lets go of nothing twice.
    win_->show_chart("minute", "sz000002", "万科A");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sparks_.count("sz000002") == 1; }, 30000));
    EXPECT_TRUE(win_->worker());
    EXPECT_TRUE(win_->stop_worker(5000));
    win_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(destroyed.count(), 1);
}

TEST_F(ChartWindowFixture, AWorkerThatOutlivesTheStopIsDeletedOnceItEndsAndAnswersNobody)
{
    fetch_.calls.set_held(true);
    win_->show_chart("minute", "sz000001", "平安银行");
    fetch_.calls.wait_entered(1);
    const QPointer<MarketChartWorker> held = win_->worker();
    ASSERT_TRUE(held);
    QSignalSpy destroyed(held.data(), &QObject::destroyed);
    EXPECT_FALSE(win_->stop_worker(20));
    EXPECT_TRUE(logged_.contains("chart worker still running at shutdown"));
    EXPECT_FALSE(win_->worker());
    EXPECT_TRUE(held); // never destroyed while it runs
    fetch_.calls.set_held(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return destroyed.count() == 1; }, 30000));
    EXPECT_FALSE(held);
    // Its answer went nowhere: neither the page's cache nor the canvas has it.
    EXPECT_EQ(sparks_.count("sz000001"), 0u);
    EXPECT_EQ(win_->canvas()->text(), "加载中…");
    // A later fetch, the window's end and the deferred deletions delete it no more.
    win_->show_chart("minute", "sz000002", "万科A");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sparks_.count("sz000002") == 1; }, 30000));
    EXPECT_TRUE(win_->stop_worker(5000));
    win_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(destroyed.count(), 1);
}

TEST_F(ChartWindowFixture, CrosshairDragAndWheel)
{
    klines_["sz000001"] = {window_rows(120), now_};
    win_->show_chart("kline", "sz000001", "X");
    win_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win_.get()));
    win_->redraw();
    ASSERT_TRUE(win_->kl_layout());
    const KlineLayout l = *win_->kl_layout();
    EXPECT_EQ(l.n, 60);
    ChartCanvas* c = win_->canvas();
    QTest::mouseMove(c, QPoint(l.padL - 20, 100));
    EXPECT_EQ(win_->cross_idx(), 0);
    EXPECT_EQ(win_->cross_y(), 100);
    QTest::mouseMove(c, QPoint(l.padL + l.chartW + 20, 120));
    EXPECT_EQ(win_->cross_idx(), 59);

    // Drag right by three slots: three older bars come in.
    const double slot = static_cast<double>(l.chartW) / l.n;
    const int x0 = l.padL + l.chartW / 2;
    QTest::mousePress(c, Qt::LeftButton, {}, QPoint(x0, 100));
    EXPECT_EQ(win_->cross_idx(), -1);
    QMouseEvent move(QEvent::MouseMove, QPointF(x0 + 3 * slot, 100), c->mapToGlobal(QPointF(x0 + 3 * slot, 100)),
                     Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(c, &move);
    EXPECT_EQ(win_->pan(), 3);
    QTest::mouseRelease(c, Qt::LeftButton, {}, QPoint(x0 + 3 * slot, 100));
    // A right press is declined.
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(10, 10), c->mapToGlobal(QPointF(10, 10)), Qt::RightButton,
                      Qt::RightButton, {});
    EXPECT_FALSE(win_->canvas_press(&right));

    QWheelEvent up(QPointF(100, 100), c->mapToGlobal(QPointF(100, 100)), {}, QPoint(0, 120), Qt::NoButton, {},
                   Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(c, &up);
    EXPECT_EQ(win_->count(), 70);
    EXPECT_EQ(win_->kl_layout()->n, 70);
    EXPECT_EQ(win_->pan(), 3);
}

// The kept chart under a moving crosshair must show what a whole paint shows,
// also after the rows under an unchanged window are replaced.
TEST_F(ChartWindowFixture, CrosshairOverTheKeptChartMatchesAWholePaint)
{
    klines_["sz000001"] = {window_rows(120), now_};
    win_->show_chart("kline", "sz000001", "X");
    win_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win_.get()));
    win_->redraw();
    ChartCanvas* c = win_->canvas();
    const auto whole = [&](const KlineRows& rows) {
        const KlineChartInput in{&rows,
                                 market_kl_window(static_cast<int>(rows.size()), win_->count(), 300, win_->pan()),
                                 win_->cross_idx(), win_->cross_y(), ChartColors{}};
        return market_paint_kline(in, c->width(), c->height(), nullptr)
            .value_or(QImage())
            .convertToFormat(QImage::Format_RGB32);
    };
    const KlineRows first = window_rows(120);
    for (const QPoint at : {QPoint(300, 120), QPoint(320, 200)}) {
        QTest::mouseMove(c, at);
        EXPECT_EQ(c->pixmap().toImage().convertToFormat(QImage::Format_RGB32), whole(first));
    }
    const KlineRows moved = window_rows(120, 13.0);
    klines_["sz000001"] = {moved, now_};
    win_->show_chart("kline", "sz000001", "X");
    QTest::mouseMove(c, QPoint(310, 150));
    EXPECT_EQ(c->pixmap().toImage().convertToFormat(QImage::Format_RGB32), whole(moved));
}

// The same for the intraday chart, also after new points arrive.
TEST_F(ChartWindowFixture, IntradayCrosshairOverTheKeptChartMatchesAWholePaint)
{
    const std::vector<IntradayPoint> first{{"0930", 10, 100, 100000},
                                           {"0931", 10.2, 200, 202000},
                                           {"1300", 10.1, 300, 303000},
                                           {"1301", 9.9, 450, 450000}};
    win_->show_chart("minute", "sz000001", "平安银行", SparkEntry{10.0, first, now_});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win_.get()));
    win_->redraw();
    ChartCanvas* c = win_->canvas();
    const auto whole = [&](const std::vector<IntradayPoint>& pts) {
        const MinuteChartInput in{&pts,         10.0, "平安银行", "sz000001", win_->cross_idx(), win_->cross_y(),
                                  ChartColors{}};
        return market_paint_minute(in, c->width(), c->height(), nullptr)
            .value_or(QImage())
            .convertToFormat(QImage::Format_RGB32);
    };
    for (const QPoint at : {QPoint(120, 120), QPoint(c->width() - 100, 200)}) {
        QTest::mouseMove(c, at);
        ASSERT_GE(win_->cross_idx(), 0);
        EXPECT_EQ(c->pixmap().toImage().convertToFormat(QImage::Format_RGB32), whole(first));
    }
    std::vector<IntradayPoint> more = first;
    more.push_back({"1302", 10.4, 600, 610000});
    win_->set_intraday(more, 10.0);
    QTest::mouseMove(c, QPoint(c->width() - 90, 150));
    EXPECT_EQ(c->pixmap().toImage().convertToFormat(QImage::Format_RGB32), whole(more));
}

// Takes every press and release, as the backtest popup will.
struct GreedyOwner : ChartCanvasOwner {
    int moves_ = 0, presses_ = 0, releases_ = 0, leaves_ = 0, wheels_ = 0, resizes_ = 0;
    void canvas_move(QMouseEvent*) override { ++moves_; }
    bool canvas_press(QMouseEvent*) override { return ++presses_ > 0; }
    bool canvas_release(QMouseEvent*) override { return ++releases_ > 0; }
    void canvas_leave() override { ++leaves_; }
    void canvas_wheel(QWheelEvent*) override { ++wheels_; }
    void canvas_resized() override { ++resizes_; }
};

// A move, a press and release, a wheel step and a leave.
void send_every_event(ChartCanvas& canvas)
{
    QTest::mouseMove(&canvas, QPoint(10, 10));
    QTest::mousePress(&canvas, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(&canvas, Qt::LeftButton, {}, QPoint(10, 10));
    QWheelEvent wheel(QPointF(5, 5), canvas.mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&canvas, &wheel);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&canvas, &leave);
}

TEST(ChartCanvasForwarding, EveryEventReachesTheOwner)
{
    GreedyOwner owner;
    QWidget host;
    ChartCanvas canvas(&owner, &host);
    EXPECT_TRUE(canvas.hasMouseTracking());
    canvas.resize(300, 200);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    send_every_event(canvas);
    EXPECT_GE(owner.moves_, 1);
    EXPECT_EQ(owner.presses_, 1);
    EXPECT_EQ(owner.releases_, 1);
    EXPECT_EQ(owner.wheels_, 1);
    EXPECT_EQ(owner.leaves_, 1);
    EXPECT_GE(owner.resizes_, 1);
}

TEST(ChartCanvasForwarding, WithoutAnOwnerTheLabelHandlesEverything)
{
    QWidget host;
    ChartCanvas canvas(nullptr, &host);
    canvas.resize(300, 200);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    send_every_event(canvas);
    canvas.resize(320, 210);
    EXPECT_EQ(canvas.size(), QSize(320, 210));
}

} // namespace
} // namespace brindle
