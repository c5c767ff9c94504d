// The chart window's fetch thread with scripted fetches: the one waiting
// slot, stopping while idle or fetching, and answers and failures tagged
// with the request they answer.
#include <gtest/gtest.h>

#include <QTest>

#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "Calendar/core/live_threads.h"
#include "market/market_chart_worker.h"
#include "support/signal_counter.h"

namespace brindle {
namespace {

// Holds each fetch until opened and records what was asked.
struct ChartGate {
    std::mutex m;
    std::condition_variable cv;
    int entered = 0;
    bool open = false;
    QStringList asked;

    void enter(const QString& what)
    {
        std::unique_lock lock(m);
        asked << what;
        ++entered;
        cv.notify_all();
        cv.wait(lock, [this] { return open; });
    }
    void wait_entered(int n)
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return entered >= n; });
    }
    void release()
    {
        std::lock_guard lock(m);
        open = true;
        cv.notify_all();
    }
    QStringList asked_copy()
    {
        std::lock_guard lock(m);
        return asked;
    }
};

struct ChartWorkerFixture : ::testing::Test {
    void SetUp() override
    {
        MarketChartFetch f;
        f.minute = [this](const QString& code) -> std::optional<IntradaySeries> {
            gate_.enter("minute " + code);
            return IntradaySeries{1.0, {{"0930", 1, 1, 1}}, false};
        };
        f.kline = [this](const QString& code, int count, const QString& period) -> std::optional<KlineRows> {
            gate_.enter(QStringLiteral("kline %1 %2 %3").arg(code, period).arg(count));
            if (code == "bad")
                throw std::runtime_error("所有数据源均不可用");
            return KlineRows{{"2024-01-02", 1, 2, 3, 0.5, 10}};
        };
        worker_ = new MarketChartWorker(f);
    }
    void TearDown() override
    {
        gate_.release();
        worker_->stop();
        ASSERT_TRUE(worker_->wait(5000));
        delete worker_;
    }
    ChartGate gate_;
    MarketChartWorker* worker_ = nullptr;
};

TEST_F(ChartWorkerFixture, NewestWaitingRequestWins)
{
    test::SignalCounter data(worker_, &MarketChartWorker::data_ready);
    start_thread(worker_);
    worker_->submit({"kline", "sh600000", "day", 300});
    gate_.wait_entered(1);
    worker_->submit({"kline", "sz000001", "day", 300});
    worker_->submit({"minute", "sz000002", "day", 300});
    worker_->submit({"kline", "sz000003", "week", 300});
    EXPECT_TRUE(worker_->is_busy());
    gate_.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return data.count() == 2; }, 5000));
    EXPECT_EQ(gate_.asked_copy(), (QStringList{"kline sh600000 day 300", "kline sz000003 week 300"}));
    const auto second = data.at(1)[0].value<MarketChartAnswer>();
    EXPECT_EQ(second.request.code, "sz000003");
    EXPECT_EQ(second.request.period, "week");
    ASSERT_TRUE(second.rows);
    EXPECT_EQ(second.rows->size(), 1u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !worker_->is_busy(); }, 2000));
}

TEST_F(ChartWorkerFixture, StopWhenIdleEndsAtOnce)
{
    start_thread(worker_);
    ASSERT_TRUE(QTest::qWaitFor([&] { return worker_->isRunning(); }, 2000));
    worker_->quit();
    EXPECT_TRUE(worker_->wait(2000));
    worker_->submit({"minute", "sz000001"}); // ignored once stopping
    EXPECT_FALSE(worker_->is_busy());
}

TEST_F(ChartWorkerFixture, StopDuringAFetchStillDeliversItsAnswer)
{
    test::SignalCounter data(worker_, &MarketChartWorker::data_ready);
    start_thread(worker_);
    worker_->submit({"minute", "sz000001"});
    gate_.wait_entered(1);
    worker_->submit({"minute", "sz000009"});
    worker_->stop();
    gate_.release();
    ASSERT_TRUE(worker_->wait(5000));
    QCoreApplication::processEvents();
    ASSERT_EQ(data.count(), 1);
    const auto answer = data.at(0)[0].value<MarketChartAnswer>();
    EXPECT_EQ(answer.request.mode, "minute");
    EXPECT_EQ(answer.request.code, "sz000001");
    EXPECT_TRUE(answer.minute);
    EXPECT_EQ(gate_.asked_copy(), QStringList{"minute sz000001"});
}

TEST_F(ChartWorkerFixture, FailureCarriesItsRequest)
{
    gate_.release();
    test::SignalCounter errors(worker_, &MarketChartWorker::error_occurred);
    test::SignalCounter data(worker_, &MarketChartWorker::data_ready);
    start_thread(worker_);
    worker_->submit({"kline", "bad", "m5", 300});
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors.count() == 1; }, 5000));
    const auto req = errors.at(0)[0].value<MarketChartRequest>();
    EXPECT_EQ(req.code, "bad");
    EXPECT_EQ(req.period, "m5");
    EXPECT_EQ(errors.at(0)[1].toString(), "所有数据源均不可用");
    worker_->submit({"kline", "sz000001", "m5", 300});
    ASSERT_TRUE(QTest::qWaitFor([&] { return data.count() == 1; }, 5000));
}

} // namespace
} // namespace brindle
