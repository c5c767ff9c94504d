// The quote page and its hover chart offscreen: an open intraday chart that
// follows the refresh during trading hours, resting again on the shown
// chart's cell, hover charts switched off, the chart's title, the
// sparkline painter and the texts of failed requests.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QTest>
#include <QWheelEvent>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>

#include "market/market_error_text.h"
#include "market/market_spark_pixmap.h"
#include "market/ui/market_chart_window.h"
#include "market/ui/market_page.h"
#include "market_page_idle.h"
#include "net_ssl/net_error.h"
#include "support/temp_data_dir.h"

namespace brindle {
namespace {

// Scripted fetches: every intraday answer is one point longer than the one
// before, the wall clock is the test's, quotes come from `names`.
struct ChartFetch {
    std::mutex m;
    std::vector<QStringList> minute_calls;
    std::map<QString, QString> names;
    std::atomic<double> wall{1000.0};

    MarketFetchFunctions functions()
    {
        MarketFetchFunctions f;
        f.quotes = [this](const QStringList& keys) {
            std::lock_guard lock(m);
            QuoteMap out;
            for (const QString& k : keys)
                if (names.count(k))
                    out[k] = QuoteRecord{names[k], k.right(6), "10.00", "0.10", "1.00", "1.00", "0.90", false};
            return out;
        };
        f.search = [](const QString&) -> std::vector<SearchHit> {
            HttpResponse reply;
            reply.status = 404;
            reply.reason = "Not Found";
            throw HttpError(reply);
        };
        f.minute = [this](const QString& key) -> std::optional<IntradaySeries> {
            std::lock_guard lock(m);
            minute_calls.push_back({key});
            IntradaySeries s;
            s.pre = 10;
            for (size_t i = 0; i < minute_calls.size() + 1; ++i)
                s.pts.push_back({QString::asprintf("09%02d", 30 + int(i)), 10 + 0.1 * double(i), double(i), double(i)});
            return s;
        };
        f.kline = [](const QString&) -> std::optional<KlineRows> { return std::nullopt; };
        f.wall_now = [this] { return wall.load(); };
        return f;
    }
    int minute_count()
    {
        std::lock_guard lock(m);
        return static_cast<int>(minute_calls.size());
    }
};

KlineRows chart_rows(int n)
{
    KlineRows rows;
    for (int i = 0; i < n; ++i)
        rows.push_back({QDate(2024, 1, 1).addDays(i).toString("yyyy-MM-dd"), 10, 10.2, 10.4, 9.8, 1000.0 + i});
    return rows;
}

class MarketPageChartTest : public ::testing::Test {
protected:
    std::unique_ptr<MarketPage> make(const QDateTime& now)
    {
        MarketPageHost host;
        host.data_dir = data_.path();
        host.now = [now] { return now; };
        host.fetch = fetch_.functions();
        host.chart_fetch.minute = [](const QString&) { return std::optional<IntradaySeries>(); };
        host.chart_fetch.kline = [](const QString&, int, const QString&) {
            return std::optional<KlineRows>(chart_rows(300));
        };
        auto page = std::make_unique<MarketPage>(host);
        page->resize(900, 500);
        return page;
    }
    // Rests on a cell and waits for the chart of `mode` to show.
    MarketChartWindow* open_chart(MarketPage& page, int column, const QString& mode)
    {
        page.on_cell_entered(0, column);
        MarketChartWindow* chart = page.chart_window();
        const bool shown = QTest::qWaitFor([&] { return chart->isVisible() && chart->mode() == mode; }, 3000);
        return shown ? chart : nullptr;
    }
    const QDateTime trading_{QDate(2025, 9, 29), QTime(10, 0)};
    const QDateTime evening_{QDate(2025, 9, 29), QTime(20, 0)};
    test::TempDataDir data_;
    ChartFetch fetch_;
};

TEST_F(MarketPageChartTest, AnOpenIntradayChartFollowsTheRefreshDuringTradingHours)
{
    auto page = make(trading_);
    page->add_watch("sz000001", "平安银行", "000001");
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->sparks().count("sz000001") == 1; }, 5000));
    MarketChartWindow* chart = open_chart(*page, 2, "minute");
    ASSERT_TRUE(chart);
    ASSERT_TRUE(chart->cur_pts());
    const size_t first = chart->cur_pts()->size();
    const int calls = fetch_.minute_count();

    // The cached series is under a minute old: nothing is fetched.
    fetch_.wall = page->sparks().at("sz000001").ts + 30;
    page->refresh();
    ASSERT_TRUE(testmarket::market_page_settled(*page));
    EXPECT_EQ(fetch_.minute_count(), calls);

    // A minute old: the chart's code alone is fetched and the chart redrawn
    // with the new points, the full-list refresh being still throttled.
    fetch_.wall = page->sparks().at("sz000001").ts + 60;
    page->refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return chart->cur_pts()->size() > first; }, 5000));
    EXPECT_EQ(fetch_.minute_count(), calls + 1);
    EXPECT_EQ(chart->cur_pts()->size(), first + 1);
    EXPECT_EQ(chart->cur_pre(), 10.0);
    EXPECT_TRUE(chart->isVisible());
    EXPECT_TRUE(page->stop_workers(5000));
}

TEST_F(MarketPageChartTest, AnOpenIntradayChartIsNotFetchedOutsideTradingHours)
{
    auto page = make(evening_);
    page->add_watch("sz000001", "平安银行", "000001");
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->sparks().count("sz000001") == 1; }, 5000));
    ASSERT_TRUE(open_chart(*page, 2, "minute"));
    const int calls = fetch_.minute_count();
    fetch_.wall = page->sparks().at("sz000001").ts + 600;
    page->auto_refresh_open_chart();
    ASSERT_TRUE(testmarket::market_page_settled(*page));
    EXPECT_EQ(fetch_.minute_count(), calls);
    EXPECT_TRUE(page->stop_workers(5000));
}

TEST_F(MarketPageChartTest, RestingAgainOnTheShownCellKeepsZoomAndPan)
{
    auto page = make(evening_);
    page->add_watch("sz000001", "平安银行", "000001");
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->table()->rowCount() == 1; }, 2000));
    MarketChartWindow* chart = open_chart(*page, 1, "kline");
    ASSERT_TRUE(chart);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chart->kl_layout().has_value(); }, 5000));

    QWheelEvent wheel(QPointF(300, 100), QPointF(300, 100), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    chart->canvas_wheel(&wheel);
    const int count = chart->count();
    ASSERT_NE(count, 60);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(300, 100), QPointF(300, 100), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, QPointF(500, 100), QPointF(500, 100), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(500, 100), QPointF(500, 100), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    ASSERT_TRUE(chart->canvas_press(&press));
    chart->canvas_move(&move);
    chart->canvas_release(&release);
    const int pan = chart->pan();
    ASSERT_GT(pan, 0);

    // Off to a cell without a chart and back within the hide delay, then a
    // long rest on the name: the chart stays as the user left it.
    page->on_cell_entered(0, 3);
    page->on_cell_entered(0, 1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !page->chart_show_timer()->isActive() && !page->chart_hide_timer()->isActive(); }, 5000));
    EXPECT_TRUE(chart->isVisible());
    EXPECT_EQ(chart->count(), count);
    EXPECT_EQ(chart->pan(), pan);

    // The curve cell of the same row replaces it after a second.
    page->on_cell_entered(0, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chart->mode() == "minute"; }, 3000));
    EXPECT_TRUE(page->stop_workers(5000));
}

TEST_F(MarketPageChartTest, HoverChartsSwitchedOffHideAnOpenChartAtOnce)
{
    QFile settings(data_.file("market_settings.json"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(R"({"hover_chart": false})");
    settings.close();
    auto page = make(evening_);
    page->add_watch("sz000001", "平安银行", "000001");
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->table()->rowCount() == 1; }, 2000));
    MarketChartWindow* chart = page->chart_window();
    chart->show_chart("kline", "sz000001", "平安银行");
    ASSERT_TRUE(chart->isVisible());
    page->on_cell_entered(0, 1);
    EXPECT_FALSE(chart->isVisible());
    EXPECT_FALSE(page->chart_show_timer()->isActive()); // and no show was armed
    EXPECT_TRUE(page->stop_workers(5000));
}

TEST_F(MarketPageChartTest, TheChartTitleFallsBackFromTheQuoteNameToTheCode)
{
    auto page = make(evening_);
    const QString file = data_.file("import.txt");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("600519\n");
    f.close();
    page->import_from(file); // an imported item has no name of its own
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->table()->rowCount() == 1; }, 2000));
    MarketChartWindow* chart = open_chart(*page, 1, "kline");
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->name(), "sh600519");

    page->on_cell_entered(0, 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chart->isVisible(); }, 2000));
    {
        std::lock_guard lock(fetch_.m);
        fetch_.names["sh600519"] = "贵州茅台";
    }
    page->refresh(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->quotes().count("sh600519") == 1; }, 5000));
    ASSERT_TRUE(open_chart(*page, 1, "kline"));
    EXPECT_EQ(chart->name(), "贵州茅台");
    EXPECT_TRUE(page->stop_workers(5000));
}

TEST_F(MarketPageChartTest, AFailedSearchSaysWhatTheServerAnswered)
{
    auto page = make(evening_);
    page->search_edit()->setText("茅台");
    page->do_search();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->status_text().startsWith("获取失败"); }, 5000));
    EXPECT_EQ(page->status_text(), "获取失败：服务器返回 404");
    EXPECT_TRUE(page->stop_workers(5000));
}

TEST(MarketErrorText, CausesInChinese)
{
    HttpResponse reply;
    reply.status = 503;
    EXPECT_EQ(market_error_text(HttpError(reply)), "服务器返回 503");
    EXPECT_EQ(market_error_text(NetError(NetErrorKind::timeout, "Timeout was reached")), "连接服务器超时");
    EXPECT_EQ(market_error_text(TlsError("SSL certificate problem", 60)), "安全连接失败（服务器证书未通过验证）");
    EXPECT_EQ(market_error_text(std::runtime_error("所有行情数据源均不可用（腾讯 / 东方财富 / 新浪）")),
              "所有行情数据源均不可用（腾讯 / 东方财富 / 新浪）");
}

// The painted pixels' bounding box of a sparkline, and whether they are
// reddish ('r') or greenish ('g').
struct SparkInk {
    QRect box;
    std::set<char> hues;
};

SparkInk spark_ink(const QPixmap& pm)
{
    const QImage img = pm.toImage();
    SparkInk ink;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (const QColor c = img.pixelColor(x, y); c.alpha() > 0) {
                ink.box |= QRect(x, y, 1, 1);
                ink.hues.insert(c.red() > c.green() ? 'r' : 'g');
            }
    return ink;
}

TEST(MarketSparkline, DrawnTwoPixelsInsideWithTheLineColourOfItsCloseAndFlatAtMidHeight)
{
    const QColor up("#e53935");
    const QColor down("#2e7d32");
    const auto series = [](std::optional<double> pre, std::vector<double> prices) {
        SparkEntry sp;
        sp.pre = pre;
        for (double p : prices)
            sp.pts.push_back({"0930", p, 0, 0});
        return sp;
    };
    EXPECT_TRUE(market_make_spark(SparkEntry{}, up, down).isNull());

    const QPixmap one = market_make_spark(series(10.0, {10.5}), up, down);
    EXPECT_EQ(one.size(), QSize(100, 28));
    EXPECT_TRUE(spark_ink(one).box.isNull()); // one point: nothing drawn

    // Two rising points without a previous close: corner to corner, 2 pixels in.
    const SparkInk rising = spark_ink(market_make_spark(series(std::nullopt, {10, 11}), up, down));
    EXPECT_GE(rising.box.left(), 1);
    EXPECT_LE(rising.box.right(), 98);
    EXPECT_GE(rising.box.top(), 1);
    EXPECT_LE(rising.box.bottom(), 26);
    EXPECT_GE(rising.box.right(), 97);
    EXPECT_GE(rising.box.bottom(), 25);

    // Prices and previous close all equal: a horizontal line at mid height, up colour.
    const SparkInk flat = spark_ink(market_make_spark(series(10.0, {10, 10, 10}), up, down));
    EXPECT_GE(flat.box.top(), 13);
    EXPECT_LE(flat.box.bottom(), 14);
    EXPECT_EQ(flat.hues, std::set<char>{'r'});

    // A last price under the previous close is drawn in the down colour;
    // the previous close above the day widens the range upwards.
    const SparkInk falling = spark_ink(market_make_spark(series(12.0, {11, 10}), up, down));
    EXPECT_EQ(falling.hues, std::set<char>{'g'});
    EXPECT_GE(falling.box.top(), 13);
}

} // namespace
} // namespace brindle
