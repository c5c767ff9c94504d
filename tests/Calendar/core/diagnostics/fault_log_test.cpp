#include "Calendar/core/crash_log.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/exception_hooks.h"
#include "support/temp_data_dir.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

// Named frames the crash report must show (the program's own functions,
// which the dynamic loader cannot name).
__attribute__((noinline)) void brindle_test_parked_worker(std::atomic<bool>* running)
{
    running->store(true);
    for (;;)
        pause();
}

// The store must reach the signal handler: the sanitizer build would stop
// on it first.
__attribute__((noinline, no_sanitize("undefined", "address"))) void brindle_test_crash_now()
{
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}

__attribute__((noinline)) void brindle_test_throw(const char* message)
{
    throw std::runtime_error(message);
}

// No handler can be found past a noexcept frame, so std::terminate runs with
// the throwing frames still on the stack.
__attribute__((noinline)) void brindle_test_throw_through_noexcept() noexcept
{
    brindle_test_throw("escaped");
}

namespace brindle {
namespace {

const char* kChildDirVariable = "BRINDLE_DIAG_CHILD_DATA_DIR";

QString session_header_pattern(const QString& pid)
{
    return QStringLiteral("\n===== 会话开始 \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  pid=%1 =====\n").arg(pid);
}

QString own_header_only()
{
    return QStringLiteral("^") + session_header_pattern(QString::number(getpid())) + QStringLiteral("$");
}

bool matches(const QByteArray& bytes, const QString& pattern)
{
    return QRegularExpression(pattern).match(QString::fromUtf8(bytes)).hasMatch();
}

// A file this test keeps locked, as another running instance would.
class HeldFile {
public:
    explicit HeldFile(const QString& path) : fd_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
    {
        if (fd_ >= 0)
            ::flock(fd_, LOCK_SH);
    }
    ~HeldFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool held() const { return fd_ >= 0; }

private:
    int fd_;
};

// Death-test children run this binary again: they must find the parent's
// data folder rather than make their own.
class ChildDataDir {
public:
    ChildDataDir()
    {
        if (!std::getenv(kChildDirVariable)) {
            own_.emplace();
            setenv(kChildDirVariable, QFile::encodeName(own_->path()).constData(), 1);
            owner_ = true;
        }
        path_ = QFile::decodeName(std::getenv(kChildDirVariable));
        set_data_dir_override(path_);
    }
    ~ChildDataDir()
    {
        if (owner_)
            unsetenv(kChildDirVariable);
        set_data_dir_override(QString());
    }
    QString file(const char* name) const { return path_ + QLatin1Char('/') + QLatin1String(name); }

private:
    std::optional<QTemporaryDir> own_; // the parent's alone: a child dies before it could remove one
    QString path_;
    bool owner_ = false;
};

TEST(FaultLog, FirstStartWritesOnlyTheSessionHeader)
{
    test::TempDataDir data;
    _install_fault_handler();
    EXPECT_TRUE(matches(test::read_bytes(data.file("fault.log")), own_header_only()));
    EXPECT_FALSE(QFile::exists(data.file("fault.log.prev")));
}

TEST(FaultLog, EmptyLogIsNotMovedAside)
{
    test::TempDataDir data;
    test::write_bytes(data.file("fault.log"), QByteArray());
    _install_fault_handler();
    EXPECT_TRUE(matches(test::read_bytes(data.file("fault.log")), own_header_only()));
    EXPECT_FALSE(QFile::exists(data.file("fault.log.prev")));
}

TEST(FaultLog, PreviousRunMovesToPrevReplacingTheOlderOne)
{
    test::TempDataDir data;
    const QByteArray previous = "\n===== 会话开始 2025-01-05 08:00:00  pid=4242 =====\nThread 4242 (x):\n";
    test::write_bytes(data.file("fault.log"), previous);
    test::write_bytes(data.file("fault.log.prev"), "run before that");
    _install_fault_handler();
    EXPECT_EQ(test::read_bytes(data.file("fault.log.prev")), previous);
    EXPECT_TRUE(matches(test::read_bytes(data.file("fault.log")), own_header_only()));
    EXPECT_FALSE(QFile::exists(data.file("fault.log.1")));
}

TEST(FaultLog, LargeLogGoesToDotOneWhenPrevCannotBeReplaced)
{
    test::TempDataDir data;
    const QByteArray large(600000, 'x');
    test::write_bytes(data.file("fault.log"), large);
    test::write_bytes(data.file("fault.log.1"), "older large log");
    test::write_bytes(data.file("fault.log.prev"), "held by a reader");
    HeldFile prev(data.file("fault.log.prev"));
    ASSERT_TRUE(prev.held());
    _install_fault_handler();
    EXPECT_EQ(test::read_bytes(data.file("fault.log.prev")), QByteArray("held by a reader"));
    EXPECT_EQ(test::read_bytes(data.file("fault.log.1")), large);
    EXPECT_TRUE(matches(test::read_bytes(data.file("fault.log")), own_header_only()));
}

TEST(FaultLog, LogHeldByRunningInstanceGetsSecondHeaderAppended)
{
    test::TempDataDir data;
    const QByteArray running =
        QByteArray("\n===== 会话开始 2025-01-05 08:00:00  pid=4242 =====\n") + QByteArray(600000, 'y');
    test::write_bytes(data.file("fault.log"), running);
    HeldFile instance(data.file("fault.log"));
    ASSERT_TRUE(instance.held());
    _install_fault_handler();
    const QByteArray after = test::read_bytes(data.file("fault.log"));
    EXPECT_TRUE(after.startsWith(running));
    EXPECT_TRUE(matches(after.mid(running.size()), own_header_only()));
    EXPECT_FALSE(QFile::exists(data.file("fault.log.prev")));
    EXPECT_FALSE(QFile::exists(data.file("fault.log.1")));
}

TEST(FaultLog, CrashLeavesStacksOfAllThreadsAndNextStartMovesThemAside)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ChildDataDir data;
    EXPECT_EXIT(
        {
            _install_fault_handler();
            std::atomic<bool> running{false};
            std::thread worker(brindle_test_parked_worker, &running);
            while (!running.load())
                std::this_thread::yield();
            brindle_test_crash_now();
        },
        ::testing::KilledBySignal(SIGSEGV), "");

    const QString report = QString::fromUtf8(test::read_bytes(data.file("fault.log")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^") + session_header_pattern(QStringLiteral("\\d+"))
                                   + QStringLiteral("\nFatal signal 11 \\(SIGSEGV\\), address 0x0\n"))
                    .match(report)
                    .hasMatch())
        << report.toStdString();
    const qsizetype crashed = report.indexOf(QStringLiteral("[main] [crashed]:\n"));
    ASSERT_GE(crashed, 0) << report.toStdString();
    EXPECT_GT(report.indexOf(QStringLiteral("brindle_test_crash_now"), crashed), crashed);
    EXPECT_GT(report.indexOf(QStringLiteral("brindle_test_parked_worker")), crashed) << report.toStdString();

    _install_fault_handler(); // the next start
    EXPECT_EQ(QString::fromUtf8(test::read_bytes(data.file("fault.log.prev"))), report);
    EXPECT_TRUE(matches(test::read_bytes(data.file("fault.log")), own_header_only()));
}

class ExceptionHooksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _set_crash_log_clock(CrashLogClock{
            [this] { return now_; },
            [] { return QDateTime(QDate(2025, 1, 5), QTime(9, 0, 0)); },
        });
    }
    void TearDown() override { _set_crash_log_clock({}); }

    QString log() const { return QString::fromUtf8(test::read_bytes(data_.file("crash.log"))); }

    test::TempDataDir data_;
    double now_ = 500.0;
};

TEST_F(ExceptionHooksTest, UncaughtExceptionEntryHasNoLimit)
{
    try {
        throw std::out_of_range("index 7");
    } catch (...) {
        _log_exc(QStringLiteral("step"));
        _hook(std::current_exception());
        _hook(std::current_exception());
    }
    EXPECT_EQ(
        log().count(QStringLiteral("\n=== 2025-01-05 09:00:00 (excepthook) ===\nTraceback (most recent call last):\n")),
        2);
    EXPECT_TRUE(log().endsWith(QStringLiteral("\nstd::out_of_range: index 7\n")));
}

TEST_F(ExceptionHooksTest, ThreadFailuresShareOneLimitedKey)
{
    auto fail_in_thread = [this](double t) {
        now_ = t;
        std::thread([] {
            try {
                throw std::runtime_error("worker failed");
            } catch (...) {
                _th_hook();
            }
        }).join();
    };
    fail_in_thread(500.0);
    fail_in_thread(530.0);
    EXPECT_EQ(log().count(QStringLiteral("where: thread-excepthook\n")), 1);
    fail_in_thread(561.0);
    EXPECT_EQ(log().count(QStringLiteral("where: thread-excepthook\n")), 2);
    EXPECT_TRUE(log().contains(QStringLiteral("where: thread-excepthook\nnote: 同类异常在上一分钟内又抑制了 1 次")));
    EXPECT_TRUE(log().endsWith(QStringLiteral("\nstd::runtime_error: worker failed\n")));
}

TEST(ExceptionHooks, EscapedExceptionIsRecordedThenTheProcessEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ChildDataDir data;
    EXPECT_EXIT(
        {
            _install_crash_guard();
            brindle_test_throw_through_noexcept();
        },
        ::testing::KilledBySignal(SIGABRT), "");
    const QString log = QString::fromUtf8(test::read_bytes(data.file("crash.log")));
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral("^\n=== [-0-9 :]{19} \\(excepthook\\) ===\nTraceback \\(most recent call last\\):\n"))
            .match(log)
            .hasMatch())
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("brindle_test_throw_through_noexcept")));
    EXPECT_TRUE(log.endsWith(QStringLiteral("\nstd::runtime_error: escaped\n")));
}

TEST(ExceptionHooks, ExitRequestKeepsItsCodeAndLogsNothing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ChildDataDir data;
    EXPECT_EXIT(
        {
            _install_crash_guard();
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_FALSE(QFile::exists(data.file("crash.log")));
}

} // namespace
} // namespace brindle
