#include "brindle_cloud/run_async.h"
#include "net_ssl/request_stop_scope.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <semaphore>

using namespace brindle::cloud;

namespace {

struct Outcome {
    bool ok = false;
    QVariant result;
    int calls = 0;
};

// Runs the event loop until `done` holds or a generous bound passes.
bool spin_until(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST(CloudWorkers, OutcomesReachTheCallbackOnTheGuiThread)
{
    QObject owner;
    Outcome success, failure, silent, none;
    Qt::HANDLE gui = QThread::currentThreadId();
    Qt::HANDLE callback_thread = nullptr;
    run_async(
        &owner, [] { return QVariant(7); },
        [&](bool ok, const QVariant& r) {
            success = {ok, r, success.calls + 1};
            callback_thread = QThread::currentThreadId();
        });
    run_async(
        &owner, []() -> QVariant { throw std::runtime_error("服务端处理失败"); },
        [&](bool ok, const QVariant& r) {
            failure = {ok, r, failure.calls + 1};
        });
    run_async(
        &owner, []() -> QVariant { throw 5; },
        [&](bool ok, const QVariant& r) {
            silent = {ok, r, silent.calls + 1};
        });
    run_async(
        &owner, [] { return QVariant(); },
        [&](bool ok, const QVariant& r) {
            none = {ok, r, none.calls + 1};
        });
    ASSERT_TRUE(spin_until([&] { return success.calls && failure.calls && silent.calls && none.calls; }));
    EXPECT_TRUE(success.ok);
    EXPECT_EQ(success.result.toInt(), 7);
    EXPECT_EQ(callback_thread, gui);
    EXPECT_FALSE(failure.ok);
    EXPECT_EQ(failure.result.toString(), QStringLiteral("服务端处理失败"));
    EXPECT_FALSE(silent.ok);
    EXPECT_EQ(silent.result.toString(), QString());
    EXPECT_TRUE(none.ok);
    EXPECT_FALSE(none.result.isValid());
    EXPECT_EQ(cloud_workers(&owner).size(), 4) << "finished workers stay listed";
}

TEST(CloudWorkers, FailingCallbackIsReportedAndOthersStillRun)
{
    QObject owner;
    int later = 0;
    ::testing::internal::CaptureStdout();
    run_async(
        &owner, [] { return QVariant(1); }, [](bool, const QVariant&) { throw std::runtime_error("坏回调"); });
    ASSERT_TRUE(spin_until([&] { return cloud_workers(&owner).front()->isFinished(); }));
    QCoreApplication::processEvents();
    run_async(
        &owner, [] { return QVariant(2); }, [&](bool, const QVariant&) { ++later; });
    ASSERT_TRUE(spin_until([&] { return later == 1; }));
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[brindle_cloud] 回调异常: 坏回调"), std::string::npos) << out;
}

// A closing window asks its workers to stop and goes on at once: the call
// sees the stop in its requests, and its outcome still reaches the live
// owner, as a failure. A finished worker and an owner without any are left
// as they are.
TEST(CloudWorkers, CancelWorkersReturnsAtOnceAndTheStoppedCallFails)
{
    QObject owner;
    Outcome stopped, done_before;
    std::binary_semaphore started{0};
    run_async(
        &owner, [] { return QVariant(1); },
        [&](bool ok, const QVariant& r) {
            done_before = {ok, r, done_before.calls + 1};
        });
    ASSERT_TRUE(spin_until([&] { return done_before.calls == 1; }));
    CloudWorker* running = run_async(
        &owner,
        [&] {
            started.release();
            const std::function<bool()>* stop = brindle::RequestStopScope::current();
            while (!(stop && (*stop)()))
                QThread::yieldCurrentThread();
            throw std::runtime_error("已取消");
            return QVariant();
        },
        [&](bool ok, const QVariant& r) {
            stopped = {ok, r, stopped.calls + 1};
        });
    started.acquire();
    cancel_workers(&owner);
    EXPECT_TRUE(running->cancel_requested());
    ASSERT_TRUE(spin_until([&] { return stopped.calls == 1; }));
    EXPECT_FALSE(stopped.ok);
    EXPECT_EQ(stopped.result.toString(), QStringLiteral("已取消"));
    EXPECT_EQ(done_before.calls, 1);
    EXPECT_TRUE(done_before.ok);
    QObject idle;
    cancel_workers(&idle);
    EXPECT_TRUE(cloud_workers(&idle).isEmpty());
}

// The owner goes away while its worker still runs: no abort, no delivery into
// the dead owner, and the worker cleans itself up after its thread ends.
TEST(CloudWorkers, OwnerDestroyedWhileWorkerRuns)
{
    std::binary_semaphore release{0};
    std::atomic<int> delivered{0};
    QPointer<CloudWorker> worker;
    {
        auto* owner = new QObject;
        worker = run_async(
            owner,
            [&] {
                release.acquire();
                return QVariant(1);
            },
            [&](bool, const QVariant&) { ++delivered; });
        ASSERT_TRUE(worker->isRunning());
        delete owner; // a worker destroyed while running would abort the process
    }
    ASSERT_FALSE(worker.isNull()) << "the running worker outlives its owner";
    EXPECT_EQ(worker->parent(), nullptr);
    release.release();
    ASSERT_TRUE(spin_until([&] { return worker.isNull(); })) << "it deletes itself once finished";
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered.load(), 0);
}

TEST(CloudWorkers, ResultQueuedForAnOwnerThatIsGoneIsDropped)
{
    std::atomic<int> delivered{0};
    auto* owner = new QObject;
    CloudWorker* worker = run_async(
        owner, [] { return QVariant(1); }, [&](bool, const QVariant&) { ++delivered; });
    worker->wait(); // the result is queued, not yet delivered
    delete owner;
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(delivered.load(), 0);
}

} // namespace
