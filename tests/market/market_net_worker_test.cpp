// The resident worker of the quote page with scripted fetch functions:
// queue bound and order, stop while idle or in a batch, errors, values.
#include <gtest/gtest.h>

#include <QTest>

#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "Calendar/core/live_threads.h"
#include "market/market_net_worker.h"
#include "support/signal_counter.h"

namespace brindle {
namespace {

// Holds a fetch until released, and tells when one has started.
class Gate {
public:
    void enter()
    {
        std::unique_lock lock(m_);
        ++entered_;
        cv_.notify_all();
        cv_.wait(lock, [this] { return open_; });
    }
    void wait_entered(int n)
    {
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return entered_ >= n; });
    }
    void open()
    {
        std::lock_guard lock(m_);
        open_ = true;
        cv_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    int entered_ = 0;
    bool open_ = false;
};

constexpr const char* MARKET_FAIL_TEXT = "所有行情数据源均不可用（腾讯 / 东方财富 / 新浪）";

MarketFetchFunctions scripted(Gate* gate, QStringList* asked)
{
    MarketFetchFunctions f;
    f.quotes = [=](const QStringList& keys) {
        asked->append(keys.join(','));
        gate->enter();
        if (keys.contains("bad"))
            throw std::runtime_error(MARKET_FAIL_TEXT);
        QuoteMap m;
        for (const QString& k : keys)
            m[k] = QuoteRecord{k, k, "1.00", "0.00", "0.00", "--", "--", false};
        return m;
    };
    f.search = [](const QString& kw) { return std::vector<SearchHit>{{kw, kw, kw, "sz"}}; };
    f.minute = [=](const QString& key) -> std::optional<IntradaySeries> {
        asked->append(key);
        gate->enter();
        if (key == "none")
            return std::nullopt;
        return IntradaySeries{1.0, {{"0930", 1, 1, 1}}, true};
    };
    f.kline = [](const QString&) -> std::optional<KlineRows> { return std::nullopt; };
    f.wall_now = [] { return 42.0; };
    return f;
}

struct WorkerFixture : ::testing::Test {
    void TearDown() override
    {
        gate_.open();
        for (MarketNetWorker* w : workers_) {
            w->stop();
            w->wait(5000);
            delete w;
        }
    }
    MarketNetWorker* make(const QString& mode)
    {
        auto* w = new MarketNetWorker(mode, scripted(&gate_, &asked_));
        workers_.push_back(w);
        return w;
    }
    Gate gate_;
    QStringList asked_;
    std::vector<MarketNetWorker*> workers_;
};

TEST_F(WorkerFixture, NinthWaitingRequestIsDroppedAndOrderKept)
{
    MarketNetWorker* w = make("quotes");
    test::SignalCounter data(w, &MarketNetWorker::data_ready);
    start_thread(w);
    w->submit({1, {"k1"}, {}});
    gate_.wait_entered(1);
    for (int i = 2; i <= 10; ++i)
        w->submit({static_cast<quint64>(i), {QString("k%1").arg(i)}, {}});
    EXPECT_TRUE(w->is_busy());
    gate_.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return data.count() == 9; }, 5000));
    QList<quint64> numbers;
    for (int i = 0; i < data.count(); ++i)
        numbers << data.at(i)[0].value<quint64>();
    EXPECT_EQ(numbers, (QList<quint64>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_FALSE(asked_.contains("k10"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->is_busy(); }, 2000));
}

TEST_F(WorkerFixture, FailureGivesOneErrorAndTheNextRequestIsServed)
{
    gate_.open();
    MarketNetWorker* w = make("quotes");
    test::SignalCounter data(w, &MarketNetWorker::data_ready);
    test::SignalCounter errors(w, &MarketNetWorker::error_occurred);
    start_thread(w);
    w->submit({7, {"bad"}, {}});
    w->submit({8, {"sh600519"}, {}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return data.count() == 1; }, 5000));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0)[0].value<quint64>(), 7u);
    EXPECT_EQ(errors.at(0)[1].toString(), QString(MARKET_FAIL_TEXT));
    const auto value = data.at(0)[1].value<MarketWorkerValue>();
    EXPECT_EQ(std::get<QuoteMap>(value).count("sh600519"), 1u);
}

TEST_F(WorkerFixture, StopWhenIdleEndsAtOnceAndLaterSubmitsAreDropped)
{
    MarketNetWorker* w = make("search");
    start_thread(w);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->isRunning(); }, 2000));
    w->quit();
    ASSERT_TRUE(w->wait(2000));
    w->submit({1, {}, "x"});
    EXPECT_FALSE(w->is_busy());
}

TEST_F(WorkerFixture, StopDuringASparkBatchFetchesNoFurtherKeyAndEmitsNothing)
{
    MarketNetWorker* w = make("sparks");
    test::SignalCounter data(w, &MarketNetWorker::data_ready);
    start_thread(w);
    w->submit({1, {"a", "b", "c"}, {}});
    gate_.wait_entered(1);
    w->stop();
    gate_.open();
    ASSERT_TRUE(w->wait(2000));
    QCoreApplication::processEvents();
    EXPECT_EQ(asked_, QStringList{"a"});
    EXPECT_EQ(data.count(), 0);
    EXPECT_FALSE(w->is_busy());
}

TEST_F(WorkerFixture, SparkEntriesDropTheStaleMarkAndMissingKeys)
{
    gate_.open();
    MarketNetWorker* w = make("sparks");
    test::SignalCounter data(w, &MarketNetWorker::data_ready);
    start_thread(w);
    w->submit({3, {"a", "none"}, {}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return data.count() == 1; }, 5000));
    const SparkMap sparks = std::get<SparkMap>(data.at(0)[1].value<MarketWorkerValue>());
    ASSERT_EQ(sparks.size(), 1u);
    EXPECT_EQ(sparks.at("a").ts, 42.0);
    EXPECT_EQ(sparks.at("a").pre, 1.0);

    MarketNetWorker* k = make("klines");
    test::SignalCounter kdata(k, &MarketNetWorker::data_ready);
    start_thread(k);
    k->submit({4, {"x"}, {}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return kdata.count() == 1; }, 5000));
    EXPECT_TRUE(std::get<KlineMap>(kdata.at(0)[1].value<MarketWorkerValue>()).empty()) << "an empty map is still sent";
}

TEST(MarketNetWorkerModes, UnknownModeIsRefused)
{
    try {
        MarketNetWorker w("charts");
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "unknown market worker mode: 'charts'");
    }
}

} // namespace
} // namespace brindle
