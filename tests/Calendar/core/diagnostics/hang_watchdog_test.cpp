#include "Calendar/core/hang_watchdog.h"
#include "support/temp_data_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <pthread.h>
#include <thread>

// Frames the dump must show: the stuck GUI thread and an idle worker.
__attribute__((noinline)) void brindle_test_block_gui_thread(std::chrono::milliseconds how_long)
{
    std::this_thread::sleep_for(how_long);
}

// Hung at least `at_least`, then until `done` holds, `at_most` in all: the
// watchdog's thread may run late on a loaded machine, and the hang lasts
// until it has seen what the test looks for.
__attribute__((noinline)) void brindle_test_block_gui_thread_until(std::chrono::milliseconds at_least,
                                                                   const std::function<bool()>& done,
                                                                   std::chrono::milliseconds at_most)
{
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(at_least);
    while (!done() && std::chrono::steady_clock::now() - start < at_most)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

__attribute__((noinline)) void brindle_test_idle_worker(std::atomic<bool>* stop)
{
    pthread_setname_np(pthread_self(), "diag-idle");
    while (!stop->load())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

namespace brindle {
namespace {

const QRegularExpression
    kDumpHeader(QStringLiteral("\n===== 主线程卡顿 (\\d+\\.\\d)s @ \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d =====\n"));

class HangWatchdogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _set_hang_watchdog_timing({20, 0.02, 30.0});
        // Work left by earlier tests of this program (a file dialog's model
        // still reporting, the first mime lookup loading its database) can
        // stall the event loop past the threshold on a loaded machine: it is
        // done before the watchdog watches, so a dump is the test's own block.
        (void)QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain"));
        run_events(50);
    }
    void TearDown() override { _set_hang_watchdog_timing({}); }

    QString slow_log() const { return QString::fromUtf8(test::read_bytes(data_.file("slow.log"))); }

    QList<double> dump_lags() const
    {
        QList<double> lags;
        auto it = kDumpHeader.globalMatch(slow_log());
        while (it.hasNext())
            lags.append(it.next().captured(1).toDouble());
        return lags;
    }

    // Keeps the event loop (and so the heartbeat) running for a while.
    static void run_events(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Waits until the dump in progress names `marker` (it follows the header).
    bool wait_for_dump_containing(const QString& marker)
    {
        for (int i = 0; i < 500 && !slow_log().contains(marker); ++i)
            run_events(20);
        return slow_log().contains(marker);
    }

    test::TempDataDir data_;
};

TEST_F(HangWatchdogTest, LongBlockWritesOneDumpWithEveryThreadsStack)
{
    std::atomic<bool> stop{false};
    std::thread worker(brindle_test_idle_worker, &stop);
    QObject window;
    // A threshold a stall of the loaded machine before the block does not
    // pass, and a block that lasts until the dump has read this thread.
    ASSERT_TRUE(_install_hang_watchdog(&window, 1.0));
    run_events(100);
    brindle_test_block_gui_thread_until(
        std::chrono::milliseconds(1500), [&] { return slow_log().contains(QStringLiteral(" [main]:\n")); },
        std::chrono::milliseconds(60000));
    // Threads are written one after another, each as its stack is read: on a
    // loaded machine the sections the test reads arrive seconds apart.
    for (const QString& section :
         {QStringLiteral(" [main]:\n"), QStringLiteral("(diag-idle)"), QStringLiteral("(hang-watchdog) [dumping]:\n")})
        ASSERT_TRUE(wait_for_dump_containing(section)) << section.toStdString() << "\n" << slow_log().toStdString();
    run_events(200);

    const QList<double> lags = dump_lags();
    ASSERT_EQ(lags.size(), 1) << slow_log().toStdString();
    EXPECT_GE(lags.front(), 1.0);
    const QString dump = slow_log();
    const qsizetype main_thread = dump.indexOf(QStringLiteral(" [main]:\n"));
    ASSERT_GE(main_thread, 0) << dump.toStdString();
    const qsizetype next_thread = dump.indexOf(QStringLiteral("\nThread "), main_thread);
    EXPECT_TRUE(
        dump.mid(main_thread, next_thread - main_thread).contains(QStringLiteral("brindle_test_block_gui_thread")))
        << dump.toStdString();
    EXPECT_TRUE(dump.contains(QStringLiteral("(hang-watchdog) [dumping]:\n")));
    EXPECT_TRUE(dump.contains(QStringLiteral("brindle_test_idle_worker")));
    EXPECT_FALSE(dump.contains(QStringLiteral("(no answer)"))) << dump.toStdString();
    stop.store(true);
    worker.join();
}

TEST_F(HangWatchdogTest, ShortBlockWritesNothing)
{
    QObject window;
    ASSERT_TRUE(_install_hang_watchdog(&window, 1.0));
    run_events(100);
    brindle_test_block_gui_thread(std::chrono::milliseconds(100));
    run_events(300);
    EXPECT_FALSE(QFile::exists(data_.file("slow.log")));
}

TEST_F(HangWatchdogTest, LongHangRepeatsDumpsNoSoonerThanTheGap)
{
    _set_hang_watchdog_timing({20, 0.02, 0.6});
    QObject window;
    ASSERT_TRUE(_install_hang_watchdog(&window, 0.2));
    run_events(100);
    // Each dump reads every thread's stack, which on a loaded machine can
    // take longer than the gap.
    brindle_test_block_gui_thread_until(
        std::chrono::milliseconds(2200), [&] { return dump_lags().size() >= 2; }, std::chrono::milliseconds(60000));
    run_events(200);
    const QList<double> lags = dump_lags();
    ASSERT_GE(lags.size(), 2) << slow_log().toStdString();
    for (qsizetype i = 1; i < lags.size(); ++i)
        EXPECT_GE(lags[i] - lags[i - 1], 0.6 - 0.15) << slow_log().toStdString();
}

TEST_F(HangWatchdogTest, LostDumpStillHoldsTheNextOneBack)
{
    ASSERT_TRUE(QDir(data_.path()).mkdir(QStringLiteral("slow.log"))); // cannot be opened as a file
    QObject window;
    ASSERT_TRUE(_install_hang_watchdog(&window, 0.2));
    run_events(100);
    const int begun = _hang_dumps_begun();
    brindle_test_block_gui_thread_until(
        std::chrono::milliseconds(600), [&] { return _hang_dumps_begun() != begun; }, std::chrono::milliseconds(20000));
    run_events(100);
    ASSERT_EQ(_hang_dumps_begun(), begun + 1) << "the watchdog did not fire on the first hang";
    ASSERT_TRUE(QDir(data_.path()).rmdir(QStringLiteral("slow.log")));
    brindle_test_block_gui_thread(std::chrono::milliseconds(600));
    run_events(100);
    EXPECT_EQ(_hang_dumps_begun(), begun + 1);
    EXPECT_FALSE(QFile::exists(data_.file("slow.log")));
}

TEST_F(HangWatchdogTest, OwnerOnAnotherThreadOrMissingIsRefused)
{
    EXPECT_FALSE(_install_hang_watchdog(nullptr, 0.2));
    QThread other;
    QObject elsewhere;
    elsewhere.moveToThread(&other);
    EXPECT_FALSE(_install_hang_watchdog(&elsewhere, 0.2));
}

TEST_F(HangWatchdogTest, HeartbeatGoneWithItsOwnerIsNotReportedAsHang)
{
    {
        QObject window;
        ASSERT_TRUE(_install_hang_watchdog(&window, 0.1));
        run_events(50);
    }
    brindle_test_block_gui_thread(std::chrono::milliseconds(400));
    run_events(100);
    EXPECT_FALSE(QFile::exists(data_.file("slow.log")));
}

} // namespace
} // namespace brindle
