#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/live_threads.h"
#include "crash_log_reader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace brindle;
using brindle::test::crash_log_text;
using brindle::test::TempDataDir;

namespace {

void deliver_finished_signals()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// A worker that ignores the stop request until the test lets it go, and
// notes (on a monotonic clock) when the stop request reached it.
class StuckThread : public GuardedThread {
public:
    StuckThread(const QElapsedTimer& clock, std::atomic<bool>& release)
        : clock_(clock)
        , release_(release)
    {
    }
    std::atomic<qint64> interrupted_at_ms{-1};

protected:
    void work() override
    {
        while (!release_.load()) {
            if (interrupted_at_ms.load() < 0 && isInterruptionRequested())
                interrupted_at_ms = clock_.elapsed();
            msleep(1);
        }
    }

private:
    const QElapsedTimer& clock_;
    std::atomic<bool>& release_;
};

// Owns stuck threads and always lets them finish, also when a check fails.
struct StuckSet {
    QElapsedTimer clock;
    std::atomic<bool> release{false};
    std::vector<std::unique_ptr<StuckThread>> threads;

    explicit StuckSet(int n)
    {
        clock.start();
        for (int i = 0; i < n; ++i) {
            threads.push_back(std::make_unique<StuckThread>(clock, release));
            start_thread(threads.back().get());
        }
    }
    ~StuckSet()
    {
        release = true;
        for (auto& t : threads)
            t->wait();
        deliver_finished_signals();
    }
};

TEST(LiveThreads, EntryLivesFromStartUntilFinishedIsDelivered)
{
    std::unique_ptr<GuardedThread> t(GuardedThread::create([] {}));
    start_thread(t.get());
    EXPECT_TRUE(_is_live_thread(t.get()));
    ASSERT_TRUE(t->wait(5000));
    // Finished but its release not yet delivered: still registered, yet the
    // gate neither interrupts nor counts it.
    EXPECT_TRUE(_is_live_thread(t.get()));
    EXPECT_EQ(_wait_all_live_threads(), 0);
    EXPECT_FALSE(t->isInterruptionRequested());
    deliver_finished_signals();
    EXPECT_FALSE(_is_live_thread(t.get()));
    EXPECT_EQ(_wait_all_live_threads(), 0);
}

TEST(LiveThreads, StartingARunningThreadAgainKeepsOneEntryAndReleasesTwiceHarmlessly)
{
    StuckSet set(1);
    StuckThread* t = set.threads[0].get();
    start_thread(t);
    EXPECT_TRUE(_is_live_thread(t));
    set.release = true;
    ASSERT_TRUE(t->wait(5000));
    deliver_finished_signals();
    EXPECT_FALSE(_is_live_thread(t));
}

TEST(LiveThreads, DestroyedEntryIsSkipped)
{
    auto* t = GuardedThread::create([] {});
    start_thread(t);
    ASSERT_TRUE(t->wait(5000));
    delete t;  // gone before its release was delivered
    EXPECT_EQ(_wait_all_live_threads(), 0);
    deliver_finished_signals();
}

TEST(LiveThreads, ThreadThatStopsWhenAskedEndsItsWaitEarlyAndIsCounted)
{
    std::unique_ptr<GuardedThread> t(GuardedThread::create([] {
        while (!QThread::currentThread()->isInterruptionRequested())
            QThread::msleep(1);
    }));
    start_thread(t.get());
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(_wait_all_live_threads(), 1);
    EXPECT_LT(clock.elapsed(), 1500);
    EXPECT_TRUE(t->isFinished());
    deliver_finished_signals();
}

TEST(LiveThreads, ExitGateBudgetWithThreadsThatIgnoreTheStopRequest)
{
    StuckSet set(4);
    const qint64 gate_start = set.clock.elapsed();
    const int waited = _wait_all_live_threads();
    const qint64 gate_end = set.clock.elapsed();
    EXPECT_EQ(waited, 4);

    std::vector<qint64> at;
    for (auto& t : set.threads)
        at.push_back(t->interrupted_at_ms.load());
    std::sort(at.begin(), at.end());
    ASSERT_GE(at.front(), gate_start);
    // Waits in order: 2000, 2000, what is left of 5000 (about 1000), then the
    // 200 ms floor. Bounds are loose for a loaded machine.
    const qint64 w1 = at[1] - at[0], w2 = at[2] - at[1], w3 = at[3] - at[2], w4 = gate_end - at[3];
    EXPECT_GE(w1, 1990);
    EXPECT_LT(w1, 2600);
    EXPECT_GE(w2, 1990);
    EXPECT_LT(w2, 2600);
    EXPECT_GE(w3, 400);
    EXPECT_LE(w3, 1010);
    EXPECT_GE(w4, 190);
    EXPECT_LT(w4, 800);
    EXPECT_GE(gate_end - gate_start, 5000);
}

TEST(LiveThreads, SmallPerThreadWaitHoldsAlsoAfterTheBudgetIsSpent)
{
    StuckSet set(4);
    const qint64 gate_start = set.clock.elapsed();
    EXPECT_EQ(_wait_all_live_threads(60, 100), 4);
    const qint64 total = set.clock.elapsed() - gate_start;
    // Four waits of 60 ms each: the 200 ms floor never lengthens them.
    EXPECT_GE(total, 4 * 58);
    EXPECT_LT(total, 800);
}

TEST(GuardedThread, ExceptionEscapingWorkLandsInTheCrashLog)
{
    TempDataDir dir;
    std::unique_ptr<GuardedThread> t(GuardedThread::create([] { throw std::runtime_error("worker exploded"); }));
    start_thread(t.get());
    ASSERT_TRUE(t->wait(5000));
    deliver_finished_signals();
    const QString log = crash_log_text();
    EXPECT_TRUE(log.contains(QStringLiteral("where: thread-excepthook"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("worker exploded")));
}

} // namespace
