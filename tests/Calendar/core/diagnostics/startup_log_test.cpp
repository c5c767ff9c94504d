#include "Calendar/core/data_paths.h"
#include "Calendar/core/startup_log.h"
#include "platform/process_age.h"
#include "support/temp_data_dir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindle {
namespace {

// Whether a thread of this process waits in the kernel for the lock on the
// open folder `fd` (a "->" line of /proc/locks for its inode).
bool lock_waiter_on(int fd)
{
    struct stat st { };
    if (::fstat(fd, &st) != 0)
        return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    const QByteArray pid = QByteArray::number(::getpid());
    const QByteArray inode = ':' + QByteArray::number(quint64(st.st_ino));
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() >= 7 && f[1] == "->" && f[5] == pid && f[6].endsWith(inode))
            return true;
    }
    return false;
}

class StartupLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _set_startup_log_clock(StartupLogClock{
            [this] { return now_; },
            [] { return QDateTime(QDate(2025, 1, 5), QTime(8, 30, 7)); },
            [this] { return age_; },
        });
        now_ = 100.0;
        _take_startup_t0();
    }
    void TearDown() override { _set_startup_log_clock({}); }

    QByteArray log() const
    {
        _flush_startup_marks();
        return test::read_bytes(data_.file("startup.log"));
    }

    test::TempDataDir data_;
    double now_ = 100.0;
    std::optional<double> age_ = 3.5;
};

TEST_F(StartupLogTest, LineFormatPadsNameByCharactersAndShowsProcessAge)
{
    now_ = 101.25;
    _startup_mark(QStringLiteral("模块导入完成"));
    now_ = 112.5;
    age_ = 15.25;
    _startup_mark(QStringLiteral("QApplication + 外观补丁就绪"));
    EXPECT_EQ(QString::fromUtf8(log()),
              QStringLiteral("01-05 08:30:07  模块导入完成") + QString(24, QLatin1Char(' '))
                  + QStringLiteral("   1.250 s（进程起  3.500 s）\n")
                  + QStringLiteral("01-05 08:30:07  QApplication + 外观补丁就绪") + QString(9, QLatin1Char(' '))
                  + QStringLiteral("  12.500 s（进程起 15.250 s）\n"));
}

TEST_F(StartupLogTest, WithoutProcessAgeTheLineEndsAfterSeconds)
{
    age_.reset();
    now_ = 100.5;
    const QString long_name(31, QLatin1Char('x'));
    _startup_mark(long_name);
    EXPECT_EQ(QString::fromUtf8(log()),
              QStringLiteral("01-05 08:30:07  ") + long_name + QStringLiteral("   0.500 s\n"));
}

TEST_F(StartupLogTest, KeepsTheLastTwoHundredFortyLines)
{
    QByteArray old;
    for (int i = 0; i < 240; ++i)
        old += "old line " + QByteArray::number(i) + "\n";
    test::write_bytes(data_.file("startup.log"), old);
    _startup_mark(QStringLiteral("首帧（事件循环启动）"));
    const QList<QByteArray> lines = log().split('\n');
    ASSERT_EQ(lines.size(), 241); // 240 lines, each ending in "\n"
    EXPECT_TRUE(lines.last().isEmpty());
    EXPECT_EQ(lines.first(), QByteArray("old line 1"));
    EXPECT_TRUE(lines[239].contains("首帧（事件循环启动）"));
}

// The lines reach the file from a writer thread: a burst of marks keeps its
// order, each line keeps the clocks of its own moment, and the cap holds.
TEST_F(StartupLogTest, ABurstOfMarksArrivesInOrderWithTheirOwnClocks)
{
    for (int i = 0; i < 300; ++i) {
        now_ = 100.0 + i / 1000.0;
        _startup_mark(QStringLiteral("m%1").arg(i));
    }
    const QList<QByteArray> lines = log().split('\n');
    ASSERT_EQ(lines.size(), 241);
    for (int i = 0; i < 240; ++i) {
        const int mark = 60 + i;
        EXPECT_TRUE(lines[i].contains(" m" + QByteArray::number(mark) + " ")) << lines[i].toStdString();
        EXPECT_TRUE(lines[i].contains(QString::asprintf("%7.3f s", mark / 1000.0).toUtf8())) << lines[i].toStdString();
    }
}

// Another process rewriting the log holds the data folder's lock; a mark
// waits for it instead of rewriting the file from a copy that lacks the
// other process's lines.
TEST_F(StartupLogTest, AMarkWaitsWhileAnotherWriterHoldsTheFolder)
{
    _startup_mark(QStringLiteral("before"));
    ASSERT_TRUE(log().contains(" before "));
    const int folder = ::open(QFile::encodeName(data_.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(::flock(folder, LOCK_EX), 0);
    _startup_mark(QStringLiteral("held"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return lock_waiter_on(folder); }, 20000)) << "the mark's writer never waited";
    EXPECT_FALSE(test::read_bytes(data_.file("startup.log")).contains(" held "));
    // What the other writer adds meanwhile survives the waiting mark.
    QByteArray other = test::read_bytes(data_.file("startup.log"));
    other += "other process line\n";
    QFile file(data_.file("startup.log"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(other);
    file.close();
    ::close(folder); // releases the lock
    const QByteArray after = log();
    EXPECT_TRUE(after.contains("other process line\n"));
    EXPECT_TRUE(after.contains(" held "));
}

TEST_F(StartupLogTest, EveryLineEndSplitsAndIsRewrittenAsNewline)
{
    test::write_bytes(data_.file("startup.log"),
                      "a\r\nb\rc\x0b"
                      "d\xe2\x80\xa8"
                      "e");
    _startup_mark(QStringLiteral("m"));
    EXPECT_TRUE(log().startsWith("a\nb\nc\nd\ne\n01-05 08:30:07  m ")) << log().toStdString();
}

TEST_F(StartupLogTest, UndecodableFileIsReplacedByTheNewLine)
{
    test::write_bytes(data_.file("startup.log"), "ok\n\xff\xfe broken\n");
    _startup_mark(QStringLiteral("m"));
    EXPECT_TRUE(log().startsWith("01-05 08:30:07  m ")) << log().toStdString();
    EXPECT_EQ(log().count('\n'), 1);
}

TEST_F(StartupLogTest, UnwritableDataFolderChangesNothingAndRaisesNothing)
{
    test::write_bytes(data_.file("blocker"), "a file, not a folder");
    set_data_dir_override(data_.file("blocker") + QStringLiteral("/CData"));
    EXPECT_NO_THROW(_startup_mark(QStringLiteral("m")));
    set_data_dir_override(data_.path());
    _flush_startup_marks();
    EXPECT_EQ(QDir(data_.path()).entryList(QDir::Files), QStringList{QStringLiteral("blocker")});
}

TEST(ProcessAge, StartTicksAreFieldTwentyTwoAfterTheCommandName)
{
    struct Case {
        const char* line;
        std::optional<unsigned long long> ticks;
    };
    const Case cases[] = {
        {"1234 (BrindleCalendar) S 1 1234 1234 0 -1 4194560 100 0 0 0 5 2 0 0 20 0 4 0 987654 123 45\n", 987654ULL},
        {"77 (a b) c)) R 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 4242 1 2", 4242ULL},
        {"77 (short) R 1 2 3", std::nullopt},
        {"77 (bad) R 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 x12 1 2", std::nullopt},
        {"no parenthesis at all", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stat_start_ticks(c.line), c.ticks) << c.line;
}

TEST(ProcessAge, RealProcessHasAnAgeThatGrows)
{
    const std::optional<double> first = process_age_seconds();
    ASSERT_TRUE(first.has_value());
    EXPECT_GE(*first, 0.0);
    const std::optional<double> second = process_age_seconds();
    ASSERT_TRUE(second.has_value());
    EXPECT_GE(*second, *first);
}

} // namespace
} // namespace brindle
