#include "Calendar/core/exit_budget.h"
#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/live_threads.h"
#include "crash_log_reader.h"
#include "platform/thread_cpu_share.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <thread>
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

// A worker that ignores the stop request until the test lets it go.
class StuckThread : public GuardedThread {
    Q_DISABLE_COPY_MOVE(StuckThread)
public:
    explicit StuckThread(std::atomic<bool>& release) : release_(release) { }

protected:
    void work() override
    {
        while (!release_.load())
            msleep(1);
    }

private:
    std::atomic<bool>& release_;
};

// Owns stuck threads and always lets them finish, also when a check fails.
struct StuckSet {
    std::atomic<bool> release_{false};
    std::vector<std::unique_ptr<StuckThread>> threads_;

    explicit StuckSet(int n)
    {
        for (int i = 0; i < n; ++i) {
            threads_.push_back(std::make_unique<StuckThread>(release_));
            start_thread(threads_.back().get());
        }
    }
    ~StuckSet()
    {
        release_ = true;
        for (auto& t : threads_)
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
    StuckThread* t = set.threads_[0].get();
    start_thread(t);
    EXPECT_TRUE(_is_live_thread(t));
    set.release_ = true;
    ASSERT_TRUE(t->wait(5000));
    deliver_finished_signals();
    EXPECT_FALSE(_is_live_thread(t));
}

TEST(LiveThreads, DestroyedEntryIsSkipped)
{
    auto* t = GuardedThread::create([] {});
    start_thread(t);
    ASSERT_TRUE(t->wait(5000));
    delete t; // gone before its release was delivered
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
    // The wait ends because the thread finished, not because its bound passed.
    EXPECT_EQ(_wait_all_live_threads(600000, 600000), 1);
    EXPECT_TRUE(t->isFinished());
    deliver_finished_signals();
}

// The gate on a clock of its own: every wait lasts its whole bound, as it
// does for threads that ignore the stop request.
struct ScriptedGate {
    qint64 now_ms_ = 0;
    std::vector<int> waits_;

    ScriptedGate()
    {
        _set_live_thread_gate_hooks({[this] { return now_ms_; },
                                     [this](QThread* thread, int timeout_ms) {
                                         EXPECT_TRUE(thread->isInterruptionRequested());
                                         waits_.push_back(timeout_ms);
                                         now_ms_ += timeout_ms;
                                         return false;
                                     }});
    }
    ~ScriptedGate() { _set_live_thread_gate_hooks({}); }
};

TEST(LiveThreads, ExitGateBudgetWithThreadsThatIgnoreTheStopRequest)
{
    StuckSet set(4);
    ScriptedGate gate;
    EXPECT_EQ(_wait_all_live_threads(), 4);
    // 2000, 2000, what is left of 5000, then the 200 ms floor.
    EXPECT_EQ(gate.waits_, (std::vector<int>{2000, 2000, 1000, 200}));
    for (auto& t : set.threads_)
        EXPECT_TRUE(t->isInterruptionRequested());
}

TEST(LiveThreads, SmallPerThreadWaitHoldsAlsoAfterTheBudgetIsSpent)
{
    StuckSet set(4);
    ScriptedGate gate;
    EXPECT_EQ(_wait_all_live_threads(60, 100), 4);
    // The 200 ms floor never lengthens a wait past its own bound.
    EXPECT_EQ(gate.waits_, (std::vector<int>{60, 60, 60, 60}));
}

// Inside a close's budget the gate's 200 ms floor no longer adds time: with
// 1,000 ms left, four threads that ignore the stop get 600, 400, 0 and 0.
TEST(LiveThreads, WithinACloseTheFloorStaysInsideTheBudget)
{
    StuckSet set(4);
    ScriptedGate gate;
    gate.now_ms_ = 5000;
    const ExitBudget budget(1800);
    gate.now_ms_ += 800; // spent by earlier steps of the close
    EXPECT_EQ(_wait_all_live_threads(600, 5000), 4);
    EXPECT_EQ(gate.waits_, (std::vector<int>{600, 400, 0, 0}));
    EXPECT_EQ(budget.remaining_ms(), 0);
}

// Each wait takes its own bound or what is left, whichever is less; the
// budget binds only the thread that opened it, and only while it lives.
TEST(ExitBudget, CapsEveryBoundByWhatIsLeft)
{
    qint64 now_ms = 100;
    _set_live_thread_gate_hooks({[&] { return now_ms; }, {}});
    EXPECT_EQ(_exit_capped_ms(8000), 8000); // no close under way
    {
        const ExitBudget budget(1800);
        EXPECT_EQ(budget.cap(8000), 1800);
        EXPECT_EQ(_exit_capped_ms(300), 300);
        now_ms += 1500;
        EXPECT_EQ(_exit_capped_ms(8000), 300);
        EXPECT_DOUBLE_EQ(budget.cap_seconds(3.0), 0.3);
        {
            const ExitBudget inner(60000); // does not lengthen the open one
            EXPECT_EQ(_exit_capped_ms(8000), 300);
        }
        int other_thread_cap = -1;
        std::unique_ptr<GuardedThread> t(GuardedThread::create([&] { other_thread_cap = _exit_capped_ms(8000); }));
        start_thread(t.get());
        ASSERT_TRUE(t->wait(5000));
        EXPECT_EQ(other_thread_cap, 8000);
        now_ms += 1000;
        EXPECT_EQ(budget.remaining_ms(), 0);
        EXPECT_EQ(budget.cap(8000), 0);
        EXPECT_EQ(budget.cap_seconds(3.0), 0.0);
    }
    EXPECT_EQ(_exit_capped_ms(8000), 8000);
    _set_live_thread_gate_hooks({});
    deliver_finished_signals();
}

TEST(LiveThreads, EveryThreadIsAskedToStopBeforeTheFirstWait)
{
    StuckSet set(3);
    std::vector<int> asked_at_each_wait;
    _set_live_thread_gate_hooks({{}, [&](QThread*, int) {
                                     int asked = 0;
                                     for (auto& t : set.threads_)
                                         asked += t->isInterruptionRequested() ? 1 : 0;
                                     asked_at_each_wait.push_back(asked);
                                     return false;
                                 }});
    EXPECT_EQ(_wait_all_live_threads(50, 1000), 3);
    _set_live_thread_gate_hooks({});
    // So threads that stop when asked wind down together, not one per wait.
    EXPECT_EQ(asked_at_each_wait, (std::vector<int>{3, 3, 3}));
}

// A thread made and destroyed on a thread of its own, as a worker's helper
// is, while the GUI thread asks the set how many still run and stops them:
// the set must never reach an object another thread is destroying.
TEST(LiveThreads, TheGateNeverReachesAThreadDestroyedElsewhere)
{
    std::atomic<bool> done{false};
    std::thread maker([&] {
        for (int i = 0; i < 400; ++i) {
            std::unique_ptr<GuardedThread> t(GuardedThread::create([] {}));
            start_thread(t.get());
            t->wait();
        }
        done = true;
    });
    while (!done.load()) {
        _running_live_threads();
        _request_stop_live_threads();
        _wait_all_live_threads(50, 100);
    }
    maker.join();
    // Their finished signals went to a thread with no event loop: the
    // destruction alone took them out.
    EXPECT_EQ(_running_live_threads(), 0);
}

// A thread object destroyed while the gate waits on it is held until that
// wait is over: the wait never runs on a freed object.
TEST(LiveThreads, ADestructionWaitsForTheGatesWaitOnThatThread)
{
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    std::atomic<bool> in_wait{false};
    std::atomic<bool> deleted{false};
    std::thread owner([&] {
        auto* t = GuardedThread::create([&] {
            while (!release.load())
                QThread::msleep(1);
        });
        start_thread(t);
        started = true;
        while (!in_wait.load())
            std::this_thread::yield();
        t->wait();
        delete t;
        deleted = true;
    });
    while (!started.load())
        std::this_thread::yield();
    bool deleted_during_wait = true;
    _set_live_thread_gate_hooks({{}, [&](QThread* thread, int timeout_ms) {
                                     in_wait = true;
                                     release = true;
                                     const bool ended = thread->wait(QDeadlineTimer(timeout_ms));
                                     QThread::msleep(200); // the owner's delete would land here
                                     deleted_during_wait = deleted.load();
                                     return ended && thread->isFinished();
                                 }});
    EXPECT_EQ(_wait_all_live_threads(5000, 5000), 1);
    _set_live_thread_gate_hooks({});
    owner.join();
    EXPECT_FALSE(deleted_during_wait);
    EXPECT_TRUE(deleted.load());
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

TEST(GuardedThread, AThreadStartedBelowNormalLeavesTheCpuToOthersAndItsOwnThreadsInherit)
{
    const int caller = current_thread_nice();
    const struct {
        QThread::Priority priority;
        int nice;
    } cases[] = {
        {QThread::InheritPriority, caller},
        {QThread::NormalPriority, caller},
        {QThread::LowPriority, std::max(caller, 10)},
        {QThread::LowestPriority, std::max(caller, 15)},
        {QThread::IdlePriority, std::max(caller, 19)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.priority));
        std::atomic<int> own{-100};
        std::atomic<int> inner{-100};
        std::unique_ptr<GuardedThread> t(GuardedThread::create([&] {
            own = current_thread_nice();
            std::thread child([&] { inner = current_thread_nice(); });
            child.join();
        }));
        start_thread(t.get(), c.priority);
        ASSERT_TRUE(t->wait(5000));
        deliver_finished_signals();
        EXPECT_EQ(own.load(), c.nice);
        EXPECT_EQ(inner.load(), c.nice);
    }
    EXPECT_EQ(current_thread_nice(), caller);
}

} // namespace
