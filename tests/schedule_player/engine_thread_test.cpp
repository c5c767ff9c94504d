// The engine's own thread: woken at once by requests and reloads, never two
// ticks at once across starts and stops without waiting, and failures kept
// inside the thread. Every wait is for an event, bounded.
#include "schedule_player/engine_harness.h"

#include "Calendar/core/live_threads.h"

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <thread>

using namespace brindle;
using namespace brindle::schedule_player;
using namespace brindle::schedule_player::test;

namespace engine_thread_test {

constexpr auto kBound = std::chrono::seconds(20);

// Wakes a waiting test whenever the backend is called.
class CallWaiter {
public:
    explicit CallWaiter(RecordingBackend& backend) : backend_(backend)
    {
        backend.set_on_call([this](const QString&) {
            std::lock_guard hold(mutex_);
            cv_.notify_all();
        });
    }
    ~CallWaiter() { backend_.set_on_call({}); }

    bool wait_for(const std::function<bool(const QStringList&)>& done)
    {
        std::unique_lock hold(mutex_);
        return cv_.wait_for(hold, kBound, [&] { return done(backend_.calls()); });
    }
    bool wait_for_line(const QString& line)
    {
        return wait_for([&](const QStringList& calls) { return calls.contains(line); });
    }

private:
    RecordingBackend& backend_;
    std::mutex mutex_;
    std::condition_variable cv_;
};

void finish_threads()
{
    _wait_all_live_threads(5000, 10000);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents(nullptr, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace engine_thread_test

using namespace engine_thread_test;

TEST(EngineThread, RequestsAndReloadAreServedAtOnceWithAMinuteTick)
{
    EngineHarness h;
    h.add_files({"01.mp3", "02.mp3"});
    Json cfg = h.config();
    h.make_engine(cfg, 60.0);
    h.wall_ = QDateTime(QDate(2024, 3, 4), QTime(8, 10));
    CallWaiter waiter(*h.backend_);

    ASSERT_TRUE(h.engine_->start());
    EXPECT_FALSE(h.engine_->start());
    EXPECT_TRUE(h.engine_->is_running());
    ASSERT_TRUE(waiter.wait_for_line("status 课表：语文 08:00-08:45 开始"));

    // Each wait is bounded far below the minute tick: an answer that waited
    // for the next tick would miss it.
    h.engine_->request_switch_track(0, "02.mp3");
    ASSERT_TRUE(waiter.wait_for_line("status 课表：已切换曲目 02.mp3，从 00:00 开始播放"));
    cfg["running"] = false;
    h.engine_->reload(cfg);
    ASSERT_TRUE(
        waiter.wait_for([](const QStringList& calls) { return !calls.filter("status 课表：语文 结束").isEmpty(); }));

    h.engine_->stop(true, 10.0);
    EXPECT_FALSE(h.engine_->is_running());
    EXPECT_EQ(h.backend_->calls().last(), "stop_course"); // the thread's own last stop
    finish_threads();
}

TEST(EngineThread, StartStopAndReloadInALoopNeverTickTwiceAtOnce)
{
    EngineHarness h;
    h.add_files({"01.mp3", "02.mp3", "03.mp3"});
    h.set_duration("01.mp3", 1.0);
    Json cfg = h.config();
    h.make_engine(cfg, MIN_TICK_SEC);
    h.wall_ = QDateTime(QDate(2024, 3, 4), QTime(8, 10));

    std::atomic<bool> in_tick{false};
    std::atomic<int> overlaps{0};
    std::mutex poll_mutex;
    std::condition_variable polled;
    int polls = 0;
    h.backend_->set_on_call([&](const QString& line) {
        if (line != QLatin1String("poll"))
            return;
        if (in_tick.exchange(true))
            ++overlaps;
        std::this_thread::sleep_for(std::chrono::microseconds(300)); // widens any overlap
        in_tick = false;
        std::lock_guard hold(poll_mutex);
        ++polls;
        polled.notify_all();
    });
    // Now and then the latest run is let to play a tick before the next stop.
    const auto await_a_poll = [&] {
        std::unique_lock hold(poll_mutex);
        const int seen = polls;
        return polled.wait_for(hold, kBound, [&] { return polls > seen; });
    };

    // A bounded number of requests: each switch saves the timetable file.
    std::thread requester([&] {
        for (int n = 1; n <= 300; ++n) {
            if (n % 3 == 0)
                h.engine_->request_switch_track(0, (n % 2) ? "02.mp3" : "03.mp3");
            if (n % 10 == 0)
                h.engine_->request_start_now();
            (void)h.engine_->state_snapshot();
            (void)h.engine_->is_running();
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 150; ++i) {
        h.engine_->start();
        h.engine_->stop(false);
        h.engine_->start();
        h.engine_->reload(cfg);
        if (i % 10 == 5)
            EXPECT_TRUE(await_a_poll());
        if (i % 10 == 9)
            h.engine_->stop(i % 20 == 19);
    }
    requester.join();
    h.engine_->stop(true, 10.0);
    finish_threads();

    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_FALSE(h.engine_->is_running());
    // With every thread ended, nothing calls the backend any more.
    const qsizetype settled = h.backend_->calls().size();
    finish_threads();
    EXPECT_EQ(h.backend_->calls().size(), settled);
}

TEST(EngineThread, AFailingTickIsRecordedAndTheThreadTicksOn)
{
    EngineHarness h;
    h.add_files({"01.mp3"});
    h.make_engine(h.config(), MIN_TICK_SEC);
    std::mutex mutex;
    std::condition_variable cv;
    int failures = 0;
    // Replaces the wall clock: every tick of the thread fails.
    ScheduleEngineOptions options;
    options.clock = [&]() -> QDateTime {
        {
            std::lock_guard hold(mutex);
            ++failures;
        }
        cv.notify_all();
        throw std::runtime_error("clock broken");
    };
    options.tick_sec = MIN_TICK_SEC;
    options.store = h.store_.get();
    auto engine = ScheduleEngine::create(h.backend_, h.config(), options);
    ASSERT_TRUE(engine->start());
    {
        std::unique_lock hold(mutex);
        ASSERT_TRUE(cv.wait_for(hold, kBound, [&] { return failures >= 4; }));
    }
    engine->stop(true, 10.0);
    const QStringList errors = engine->state_snapshot().errors;
    EXPECT_GE(errors.size(), 3);
    for (const QString& e : errors)
        EXPECT_EQ(e, "std::runtime_error('clock broken')");
    finish_threads();
}

TEST(EngineThread, AnEngineDroppedWhileItsThreadRunsFreesNothingInUse)
{
    EngineHarness h;
    h.add_files({"01.mp3"});
    h.make_engine(h.config(), MIN_TICK_SEC);
    h.wall_ = QDateTime(QDate(2024, 3, 4), QTime(8, 10));
    CallWaiter waiter(*h.backend_);
    ASSERT_TRUE(h.engine_->start());
    ASSERT_TRUE(waiter.wait_for_line("play_course " + h.courses_ + "/01.mp3 0 audio"));
    std::weak_ptr<ScheduleEngine> weak = h.engine_;
    h.engine_.reset(); // the thread ends at its next look at the engine
    finish_threads();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(h.backend_->calls().last(), "stop_course");
}
