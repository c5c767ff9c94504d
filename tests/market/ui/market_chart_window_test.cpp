// The chart window offscreen with scripted fetches: cache use, requests,
// late answers and failures for another chart, the stale tooltip, the
// head bar, crosshair, drag-pan and wheel zoom, and the canvas forwarding.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include <condition_variable>
#include <mutex>

#include "market/market_kline_painter.h"
#include "market/market_minute_painter.h"
#include "market/ui/market_chart_window.h"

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
    std::condition_variable cv;
    QStringList asked;
    bool hold = false;
    int entered = 0;
    bool stale = false;

    void enter(const QString& what)
    {
        std::unique_lock lock(m);
        asked << what;
        ++entered;
        cv.notify_all();
        cv.wait(lock, [this] { return !hold; });
    }
    void set_hold(bool h)
    {
        std::lock_guard lock(m);
        hold = h;
        cv.notify_all();
    }
    void wait_entered(int n)
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return entered >= n; });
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
        host.wall_now = [this] { return now; };
        host.log_err = [this](const QString& line) { logged << line; };
        host.sparks = &sparks;
        host.klines = &klines;
        host.fetch.minute = [this](const QString& code) -> std::optional<IntradaySeries> {
            fetch.enter("minute " + code);
            return IntradaySeries{10.0, {{"0930", 10, 100, 100000}, {"0931", 10.2, 200, 202000}}, fetch.stale};
        };
        host.fetch.kline = [this](const QString& code, int count, const QString& period) -> std::optional<KlineRows> {
            fetch.enter(QStringLiteral("kline %1 %2 %3").arg(code, period).arg(count));
            if (code == "bad")
                throw std::runtime_error("");
            if (code == "empty")
                return KlineRows{};
            return window_rows(code == "sz000003" ? 33 : 120);
        };
        win = std::make_unique<MarketChartWindow>(host);
    }
    void TearDown() override
    {
        fetch.set_hold(false);
        EXPECT_TRUE(win->stop_worker(5000));
    }
    bool wait_text(const QString& t)
    {
        return QTest::qWaitFor([&] { return win->canvas()->text() == t; }, 5000);
    }
    bool wait_picture()
    {
        return QTest::qWaitFor([&] { return !win->canvas()->pixmap().isNull(); }, 5000);
    }

    double now = 100000;
    SparkMap sparks;
    KlineCache klines;
    QStringList logged;
    ScriptedChartFetch fetch;
    std::unique_ptr<MarketChartWindow> win;
};

TEST_F(ChartWindowFixture, IntradayFromTheCacheNeedsNoRequestAndIsCentred)
{
    win->show_chart("minute", "sz000001", "平安银行", SparkEntry{10.0, {{"0930", 10, 1, 1000}, {"0931", 10.1, 2, 2000}}, now});
    EXPECT_FALSE(win->worker());
    EXPECT_FALSE(win->canvas()->pixmap().isNull());
    EXPECT_FALSE(win->head_bar()->isVisibleTo(win.get()));
    EXPECT_EQ(win->size(), QSize(1080, 720));
    EXPECT_EQ(win->pos(), QPoint(160, 90));
    EXPECT_TRUE(win->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(win->windowFlags() & Qt::FramelessWindowHint);
}

TEST_F(ChartWindowFixture, IntradayFetchFillsTheCacheAndTheStaleTipComesAndGoes)
{
    fetch.stale = true;
    win->show_chart("minute", "sz000001", "平安银行");
    EXPECT_EQ(win->canvas()->text(), "加载中…");
    ASSERT_TRUE(wait_picture());
    EXPECT_EQ(fetch.asked_copy(), QStringList{"minute sz000001"});
    ASSERT_TRUE(sparks.count("sz000001"));
    EXPECT_EQ(sparks["sz000001"].ts, now);
    EXPECT_TRUE(win->canvas()->toolTip().startsWith("⚠"));
    fetch.stale = false;
    win->show_chart("minute", "sz000001", "平安银行");
    ASSERT_TRUE(QTest::qWaitFor([&] { return win->canvas()->toolTip().isEmpty(); }, 5000));
}

TEST_F(ChartWindowFixture, DayKlinesFromAFreshCacheOnlyAndHeadInfo)
{
    KlineRows rows = window_rows(60);
    rows.front().close = 10.0;
    rows.back().close = 10.5;
    klines["sz000001"] = {rows, now - 599};
    win->show_chart("kline", "sz000001", "平安银行");
    EXPECT_FALSE(win->worker());
    EXPECT_TRUE(win->head_bar()->isVisibleTo(win.get()));
    EXPECT_TRUE(win->period_button("day")->isChecked());
    EXPECT_EQ(win->price_text(), "10.50");
    EXPECT_EQ(win->pct_text(), "+5.00%");
    klines["sz000001"].second = now - 600;
    win->show_chart("kline", "sz000001", "平安银行");
    ASSERT_TRUE(win->worker());
    ASSERT_TRUE(wait_picture());
    EXPECT_EQ(fetch.asked_copy(), QStringList{"kline sz000001 day 300"});
    EXPECT_EQ(klines["sz000001"].first.size(), 120u);
}

TEST_F(ChartWindowFixture, LateAnswersForOtherChartsAreDropped)
{
    fetch.set_hold(true);
    win->show_chart("kline", "sh600000", "A");
    fetch.wait_entered(1);
    win->show_chart("kline", "sz000002", "B");
    win->show_chart("kline", "sz000003", "C");
    fetch.set_hold(false);
    ASSERT_TRUE(wait_picture());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !win->worker()->is_busy(); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(fetch.asked_copy(), (QStringList{"kline sh600000 day 300", "kline sz000003 day 300"}));
    EXPECT_EQ(win->code(), "sz000003");
    ASSERT_TRUE(win->kl_layout());
    EXPECT_EQ(win->kl_layout()->n, 33);  // C's rows, not A's 120
    EXPECT_FALSE(klines.count("sh600000"));  // A's late answer is neither shown nor filed
}

TEST_F(ChartWindowFixture, PeriodSwitchFilesOnlyItsOwnAnswer)
{
    klines["sz000001"] = {window_rows(120), now};
    win->show_chart("kline", "sz000001", "X");
    fetch.set_hold(true);
    win->set_period("week");
    EXPECT_EQ(win->canvas()->text(), "加载中…");
    fetch.wait_entered(1);
    win->set_period("month");  // the week answer arrives after the switch
    fetch.set_hold(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fetch.asked_copy().size() == 2 && !win->worker()->is_busy(); }, 5000));
    ASSERT_TRUE(wait_picture());
    EXPECT_EQ(fetch.asked_copy(), (QStringList{"kline sz000001 week 300", "kline sz000001 month 300"}));
    EXPECT_TRUE(win->period_button("month")->isChecked());
    // Back to week: nothing was filed for it, so it is fetched again.
    win->set_period("week");
    ASSERT_TRUE(QTest::qWaitFor([&] { return fetch.asked_copy().size() == 3; }, 5000));
    // Month was filed: served from the window's own cache.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !win->worker()->is_busy(); }, 5000));
    QCoreApplication::processEvents();
    win->set_period("month");
    EXPECT_FALSE(win->canvas()->pixmap().isNull());
    EXPECT_EQ(fetch.asked_copy().size(), 3);
    // A period switch in intraday mode does nothing.
    win->show_chart("minute", "sz000001", "X", SparkEntry{10.0, {{"0930", 10, 1, 1000}}, now});
    win->set_period("day");
    EXPECT_EQ(win->period(), "day");
    EXPECT_EQ(win->mode(), "minute");
}

TEST_F(ChartWindowFixture, FailuresShowTextAndLogOnlyForTheLatestRequest)
{
    win->show_chart("kline", "bad", "坏");
    ASSERT_TRUE(wait_text("加载失败：未知错误"));
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0], "chart kline bad: ");
    win->show_chart("kline", "empty", "空");
    ASSERT_TRUE(wait_text("K线加载失败"));
}

TEST_F(ChartWindowFixture, CrosshairDragAndWheel)
{
    klines["sz000001"] = {window_rows(120), now};
    win->show_chart("kline", "sz000001", "X");
    win->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
    win->redraw();
    ASSERT_TRUE(win->kl_layout());
    const KlineLayout l = *win->kl_layout();
    EXPECT_EQ(l.n, 60);
    ChartCanvas* c = win->canvas();
    QTest::mouseMove(c, QPoint(l.padL - 20, 100));
    EXPECT_EQ(win->cross_idx(), 0);
    EXPECT_EQ(win->cross_y(), 100);
    QTest::mouseMove(c, QPoint(l.padL + l.chartW + 20, 120));
    EXPECT_EQ(win->cross_idx(), 59);

    // Drag right by three slots: three older bars come in.
    const double slot = static_cast<double>(l.chartW) / l.n;
    const int x0 = l.padL + l.chartW / 2;
    QTest::mousePress(c, Qt::LeftButton, {}, QPoint(x0, 100));
    EXPECT_EQ(win->cross_idx(), -1);
    QMouseEvent move(QEvent::MouseMove, QPointF(x0 + 3 * slot, 100), c->mapToGlobal(QPointF(x0 + 3 * slot, 100)),
                     Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(c, &move);
    EXPECT_EQ(win->pan(), 3);
    QTest::mouseRelease(c, Qt::LeftButton, {}, QPoint(x0 + 3 * slot, 100));
    // A right press is declined.
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(10, 10), c->mapToGlobal(QPointF(10, 10)), Qt::RightButton,
                      Qt::RightButton, {});
    EXPECT_FALSE(win->canvas_press(&right));

    QWheelEvent up(QPointF(100, 100), c->mapToGlobal(QPointF(100, 100)), {}, QPoint(0, 120), Qt::NoButton, {},
                   Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(c, &up);
    EXPECT_EQ(win->count(), 70);
    EXPECT_EQ(win->kl_layout()->n, 70);
    EXPECT_EQ(win->pan(), 3);
}

// The kept chart under a moving crosshair must show what a whole paint shows,
// also after the rows under an unchanged window are replaced.
TEST_F(ChartWindowFixture, CrosshairOverTheKeptChartMatchesAWholePaint)
{
    klines["sz000001"] = {window_rows(120), now};
    win->show_chart("kline", "sz000001", "X");
    win->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
    win->redraw();
    ChartCanvas* c = win->canvas();
    const auto whole = [&](const KlineRows& rows) {
        const KlineChartInput in{&rows, market_kl_window(static_cast<int>(rows.size()), win->count(), 300, win->pan()),
                                 win->cross_idx(), win->cross_y(), ChartColors{}};
        return market_paint_kline(in, c->width(), c->height(), nullptr).value_or(QImage()).convertToFormat(QImage::Format_RGB32);
    };
    const KlineRows first = window_rows(120);
    for (const QPoint at : {QPoint(300, 120), QPoint(320, 200)}) {
        QTest::mouseMove(c, at);
        EXPECT_EQ(c->pixmap().toImage().convertToFormat(QImage::Format_RGB32), whole(first));
    }
    const KlineRows moved = window_rows(120, 13.0);
    klines["sz000001"] = {moved, now};
    win->show_chart("kline", "sz000001", "X");
    QTest::mouseMove(c, QPoint(310, 150));
    EXPECT_EQ(c->pixmap().toImage().convertToFormat(QImage::Format_RGB32), whole(moved));
}

// The same for the intraday chart, also after new points arrive.
TEST_F(ChartWindowFixture, IntradayCrosshairOverTheKeptChartMatchesAWholePaint)
{
    const std::vector<IntradayPoint> first{{"0930", 10, 100, 100000}, {"0931", 10.2, 200, 202000},
                                           {"1300", 10.1, 300, 303000}, {"1301", 9.9, 450, 450000}};
    win->show_chart("minute", "sz000001", "平安银行", SparkEntry{10.0, first, now});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
    win->redraw();
    ChartCanvas* c = win->canvas();
    const auto whole = [&](const std::vector<IntradayPoint>& pts) {
        const MinuteChartInput in{&pts, 10.0, "平安银行", "sz000001", win->cross_idx(), win->cross_y(), ChartColors{}};
        return market_paint_minute(in, c->width(), c->height(), nullptr).value_or(QImage()).convertToFormat(QImage::Format_RGB32);
    };
    for (const QPoint at : {QPoint(120, 120), QPoint(c->width() - 100, 200)}) {
        QTest::mouseMove(c, at);
        ASSERT_GE(win->cross_idx(), 0);
        EXPECT_EQ(c->pixmap().toImage().convertToFormat(QImage::Format_RGB32), whole(first));
    }
    std::vector<IntradayPoint> more = first;
    more.push_back({"1302", 10.4, 600, 610000});
    win->set_intraday(more, 10.0);
    QTest::mouseMove(c, QPoint(c->width() - 90, 150));
    EXPECT_EQ(c->pixmap().toImage().convertToFormat(QImage::Format_RGB32), whole(more));
}

// Takes every press and release, as the backtest popup will.
struct GreedyOwner : ChartCanvasOwner {
    int moves = 0, presses = 0, releases = 0, leaves = 0, wheels = 0, resizes = 0;
    void canvas_move(QMouseEvent*) override { ++moves; }
    bool canvas_press(QMouseEvent*) override { return ++presses > 0; }
    bool canvas_release(QMouseEvent*) override { return ++releases > 0; }
    void canvas_leave() override { ++leaves; }
    void canvas_wheel(QWheelEvent*) override { ++wheels; }
    void canvas_resized() override { ++resizes; }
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
    EXPECT_GE(owner.moves, 1);
    EXPECT_EQ(owner.presses, 1);
    EXPECT_EQ(owner.releases, 1);
    EXPECT_EQ(owner.wheels, 1);
    EXPECT_EQ(owner.leaves, 1);
    EXPECT_GE(owner.resizes, 1);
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

}  // namespace
}  // namespace brindle
