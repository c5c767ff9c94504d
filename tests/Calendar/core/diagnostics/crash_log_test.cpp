#include "Calendar/core/crash_log.h"
#include "support/temp_data_dir.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace brindle {
namespace {

class CrashLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _set_crash_log_clock(CrashLogClock{
            [this] { return now_; },
            [] { return QDateTime(QDate(2025, 1, 5), QTime(8, 30, 0)); },
        });
    }
    void TearDown() override { _set_crash_log_clock({}); }

    QString log() const { return QString::fromUtf8(test::read_bytes(data_.file("crash.log"))); }

    // Entries as written, each still starting with "\n=== ".
    QStringList entries() const
    {
        QStringList parts = log().split(QStringLiteral("\n=== "), Qt::SkipEmptyParts);
        for (QString& part : parts)
            part.prepend(QStringLiteral("\n=== "));
        return parts;
    }

    void fail_at(double t, const QString& key)
    {
        now_ = t;
        try {
            throw std::runtime_error("boom");
        } catch (...) {
            _log_exc(key);
        }
    }

    test::TempDataDir data_;
    double now_ = 1000.0;
};

TEST_F(CrashLogTest, FirstEntryHasHeaderKeyTracebackTypeAndMessage)
{
    fail_at(1000.0, QStringLiteral("update_clock"));
    const QStringList written = entries();
    ASSERT_EQ(written.size(), 1);
    const QString& entry = written.front();
    EXPECT_TRUE(entry.startsWith(
        QStringLiteral("\n=== 2025-01-05 08:30:00 ===\nwhere: update_clock\nTraceback (most recent call last):\n")))
        << entry.toStdString();
    EXPECT_FALSE(entry.contains(QStringLiteral("note:")));
    // Innermost frame last, right before the type and message.
    EXPECT_TRUE(
        entry.contains(QRegularExpression(QStringLiteral("\n  #0 [^\n]*_log_exc[^\n]*\nstd::runtime_error: boom\n$"))))
        << entry.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("fail_at"))) << entry.toStdString();
    EXPECT_TRUE(entry.endsWith(QStringLiteral("\nstd::runtime_error: boom\n"))) << entry.toStdString();
    // Outer frames first: the test body's frame precedes fail_at's.
    EXPECT_LT(entry.indexOf(QStringLiteral("FirstEntryHasHeaderKeyTracebackTypeAndMessage")),
              entry.indexOf(QStringLiteral("fail_at")));
}

TEST_F(CrashLogTest, OneEntryPerKeyPerMinuteWithSwallowedCount)
{
    struct Call {
        double t;
        bool writes;
        int note;
    };
    const std::vector<Call> calls = {
        {1000.0, true, 0},  {1001.0, false, 0},
        {1030.0, false, 0}, {1061.0, true, 2}, // the window counts from the last written entry
        {1062.0, false, 0}, {1120.9, false, 0},
        {1121.0, true, 2},  {1200.0, true, 0},
    };
    int expected_entries = 0;
    for (const Call& call : calls) {
        fail_at(call.t, QStringLiteral("notify:QWidget.MouseMove"));
        expected_entries += call.writes ? 1 : 0;
        const QStringList written = entries();
        ASSERT_EQ(written.size(), expected_entries) << "call at " << call.t;
        if (!call.writes)
            continue;
        const QString& last = written.back();
        if (call.note > 0)
            EXPECT_TRUE(
                last.contains(QStringLiteral("where: notify:QWidget.MouseMove\nnote: 同类异常在上一分钟内又抑制了 %1 "
                                             "次（限流，避免写盘风暴）\nTraceback")
                                  .arg(call.note)))
                << last.toStdString();
        else
            EXPECT_FALSE(last.contains(QStringLiteral("note:"))) << "call at " << call.t;
    }
}

TEST_F(CrashLogTest, KeysAreLimitedSeparatelyAndEmptyKeyIsOneKey)
{
    fail_at(1000.0, QStringLiteral("a"));
    fail_at(1000.5, QStringLiteral("b"));
    fail_at(1000.6, QStringLiteral("A")); // case matters
    fail_at(1001.0, QString());
    fail_at(1002.0, QString());
    const QStringList written = entries();
    ASSERT_EQ(written.size(), 4);
    EXPECT_TRUE(written[1].contains(QStringLiteral("where: b\n")));
    EXPECT_TRUE(written[2].contains(QStringLiteral("where: A\n")));
    EXPECT_TRUE(written[3].startsWith(QStringLiteral("\n=== 2025-01-05 08:30:00 ===\nTraceback")))
        << "no key line for the empty key";
    fail_at(1062.0, QString());
    EXPECT_TRUE(entries().back().startsWith(
        QStringLiteral("\n=== 2025-01-05 08:30:00 ===\nnote: 同类异常在上一分钟内又抑制了 1 次")));
}

TEST_F(CrashLogTest, CallOutsideErrorHandlingWritesOneLineTraceback)
{
    _log_exc(QStringLiteral("idle"));
    EXPECT_EQ(log(), QStringLiteral("\n=== 2025-01-05 08:30:00 ===\nwhere: idle\n(no exception is being handled)\n"));
}

TEST_F(CrashLogTest, ExceptionsNotDerivedFromStdExceptionNameTheirType)
{
    try {
        throw 42;
    } catch (...) {
        _log_exc(QStringLiteral("int"));
    }
    EXPECT_TRUE(log().endsWith(QStringLiteral("\nint\n"))) << log().toStdString();
}

TEST_F(CrashLogTest, KeyMapIsEmptiedAboveTwoHundredKeys)
{
    for (int i = 0; i <= 200; ++i)
        fail_at(1000.0, QStringLiteral("k%1").arg(i));
    EXPECT_EQ(_log_exc_seen_size(), 201);
    fail_at(1001.0, QStringLiteral("k0"));
    fail_at(1001.0, QStringLiteral("k1"));
    ASSERT_EQ(entries().size(), 201);

    fail_at(1061.0, QStringLiteral("k0")); // the write empties the map first
    EXPECT_EQ(_log_exc_seen_size(), 1);
    EXPECT_TRUE(entries().back().contains(QStringLiteral("抑制了 1 次")));
    fail_at(1062.0, QStringLiteral("k1")); // its count was lost with the map
    EXPECT_FALSE(entries().back().contains(QStringLiteral("note:")));
    EXPECT_EQ(entries().size(), 203);
}

TEST_F(CrashLogTest, FailedWriteStillStartsTheKeysWindow)
{
    ASSERT_TRUE(QDir(data_.path()).mkdir(QStringLiteral("crash.log"))); // cannot be opened as a file
    fail_at(1000.0, QStringLiteral("locked"));
    fail_at(1030.0, QStringLiteral("locked"));
    ASSERT_TRUE(QDir(data_.path()).rmdir(QStringLiteral("crash.log")));
    fail_at(1059.0, QStringLiteral("locked"));
    EXPECT_TRUE(log().isEmpty());
    fail_at(1060.0, QStringLiteral("locked"));
    ASSERT_EQ(entries().size(), 1);
    EXPECT_TRUE(entries().front().contains(QStringLiteral("抑制了 2 次")));
}

TEST_F(CrashLogTest, NotesHaveNoLimitAndNoTraceback)
{
    for (int i = 0; i < 1000; ++i)
        _log_note(QStringLiteral("notify_ghost:QLabel.Paint (已跳过派发)"));
    const QStringList written = entries();
    ASSERT_EQ(written.size(), 1000);
    for (const QString& entry : written)
        ASSERT_EQ(entry,
                  QStringLiteral("\n=== 2025-01-05 08:30:00 ===\nnote: notify_ghost:QLabel.Paint (已跳过派发)\n"));
}

TEST_F(CrashLogTest, ConcurrentWritersNeverInterleaveEntries)
{
    _set_crash_log_clock({}); // real clocks: the limit map is shared across threads
    constexpr int kThreads = 8;
    constexpr int kPerThread = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kPerThread; ++i) {
                try {
                    throw std::logic_error("worker " + std::to_string(t));
                } catch (...) {
                    _log_exc(QStringLiteral("worker-%1-%2").arg(t).arg(i));
                }
                _log_note(QStringLiteral("worker %1 note %2").arg(t).arg(i));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    const QStringList written = entries();
    ASSERT_EQ(written.size(), kThreads * kPerThread * 2);
    const QRegularExpression note(QStringLiteral("^\n=== [-0-9 :]{19} ===\nnote: worker \\d note \\d+\n$"));
    const QRegularExpression exc(QStringLiteral(
        "^\n=== [-0-9 :]{19} ===\nwhere: worker-\\d-\\d+\nTraceback[^=]*\nstd::logic_error: worker \\d\n$"));
    for (const QString& entry : written)
        ASSERT_TRUE(note.match(entry).hasMatch() || exc.match(entry).hasMatch()) << entry.toStdString();
}

} // namespace
} // namespace brindle
// GCC tells of the address sanitizer with a macro, clang with __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define CRASH_LOG_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CRASH_LOG_TEST_UNDER_ASAN 1
#endif
#endif
// The debug information read to name the frames of a traceback is tens of
// megabytes; it must not stay resident once the entry is written. Measured
// in a child process of its own, so that no earlier entry has loaded it.
TEST(CrashLogResident, TracebacksLeaveNoDebugInformationResident)
{
    constexpr const char* kChildVariable = "BRINDLE_CRASH_LOG_RESIDENT_CHILD";
    if (std::getenv(kChildVariable)) {
        const auto resident_kb = [] {
            std::ifstream status("/proc/self/status");
            std::string line;
            while (std::getline(status, line))
                if (line.rfind("VmRSS:", 0) == 0)
                    return std::stol(line.substr(6));
            return 0L;
        };
        brindle::test::TempDataDir data;
        const long before = resident_kb();
        for (const char* key : {"resident_a", "resident_b"}) {
            try {
                throw std::runtime_error(key);
            } catch (...) {
                brindle::_log_exc(QString::fromLatin1(key));
            }
        }
        const QString log = QString::fromUtf8(brindle::test::read_bytes(data.file("crash.log")));
        std::printf("kept %ld kB, frames named %d\n", resident_kb() - before,
                    int(log.contains(QRegularExpression(QStringLiteral("TestBody at [^\n]*crash_log_test.cpp:")))));
        return;
    }
#if defined(CRASH_LOG_TEST_UNDER_ASAN)
    GTEST_SKIP() << "resident sizes mean nothing under the address sanitizer";
#else
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = std::string(kChildVariable) + "=1 '" + self
        + "' --gtest_filter=CrashLogResident.TracebacksLeaveNoDebugInformationResident 2>&1";
    FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, child))
        output += buffer;
    ASSERT_EQ(pclose(child), 0) << output;
    long kept_kb = -1;
    int named = 0;
    const auto at = output.find("kept ");
    ASSERT_NE(at, std::string::npos) << output;
    ASSERT_EQ(std::sscanf(output.c_str() + at, "kept %ld kB, frames named %d", &kept_kb, &named), 2) << output;
    EXPECT_EQ(named, 1) << "the frames are still named";
    // What stays is the libraries that read debug information and the pages
    // they touched: about 2 MB. The heap the debug information took, freed
    // but kept by the allocator, was 8 MB more (12 MB with larger units); the
    // debug information itself, kept, was 25 MB more.
    EXPECT_LT(kept_kb, 4 * 1024) << output;
#endif
}
