// Child processes as the timetable starts player programs: argv passed as
// is, no descriptor inherited, exit seen without waiting, kill and reap.
#include "platform/child_process.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace brindle {
namespace {

QString write_script(const QString& path, const QByteArray& body, bool executable = true)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + body);
    f.close();
    ::chmod(path.toLocal8Bit().constData(), executable ? 0755 : 0644);
    return path;
}

bool wait_for_exit(ChildProcess& child, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!child.has_exited()) {
        if (timer.elapsed() > ms)
            return false;
        QThread::msleep(5);
    }
    return true;
}

bool reaped(pid_t pid)
{
    return waitpid(pid, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

QByteArray read_all(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(ChildProcess, PassesEachArgumentAsIsAndRunsNothingElse)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("out.txt");
    const QString marker = dir.filePath("ran");
    const QString script =
        write_script(dir.filePath("player.sh"), "printf '%s\\n' \"$#\" \"$1\" > '" + out.toUtf8() + "'\n");
    const QStringList names = {
        dir.filePath("第 1 课 mit Leerzeichen.mp3"),
        dir.filePath("it's \"quoted\".mp3"),
        dir.filePath("a; touch " + marker + ";.mp3"),
        dir.filePath("$(touch " + marker + ") `touch " + marker + "`.mp3"),
    };
    for (const QString& name : names) {
        QFile::remove(out);
        ChildProcess child = ChildProcess::start(script.toStdString(), {name.toStdString()});
        ASSERT_TRUE(wait_for_exit(child)) << name.toStdString();
        EXPECT_EQ(QString::fromUtf8(read_all(out)), "1\n" + name + "\n");
    }
    EXPECT_FALSE(QFile::exists(marker));
}

TEST(ChildProcess, InheritsNoDescriptorBeyondTheStandardStreams)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("fds.txt");
    const int leaked = ::open("/dev/null", O_RDONLY); // no close-on-exec
    ASSERT_GE(leaked, 0);
    const int high = ::dup2(leaked, 57);
    ASSERT_EQ(high, 57);
    const QString script = write_script(dir.filePath("fds.sh"), "ls /proc/$$/fd > '" + out.toUtf8() + "'\n");
    ChildProcess child = ChildProcess::start(script.toStdString(), {});
    ASSERT_TRUE(wait_for_exit(child));
    ::close(leaked);
    ::close(high);
    const QList<QByteArray> fds = read_all(out).split('\n');
    EXPECT_TRUE(fds.contains("0"));
    EXPECT_FALSE(fds.contains("57"));
    EXPECT_FALSE(fds.contains(QByteArray::number(leaked)));
}

TEST(ChildProcess, AProgramThatCannotStartThrowsWithTheSystemsMessage)
{
    QTemporaryDir dir;
    const QString plain = write_script(dir.filePath("plain.sh"), "exit 0\n", false);
    for (const QString& program : {plain, dir.filePath("missing")}) {
        try {
            ChildProcess::start(program.toStdString(), {"x"});
            ADD_FAILURE() << "started " << program.toStdString();
        } catch (const std::system_error& e) {
            EXPECT_FALSE(std::string(e.what()).empty());
        }
    }
}

TEST(ChildProcess, KillReapsARunningChildAndAnExitedOneIsOnlyForgotten)
{
    QTemporaryDir dir;
    const QString sleeper = write_script(dir.filePath("sleep.sh"), "exec sleep 30\n");
    ChildProcess running = ChildProcess::start(sleeper.toStdString(), {});
    const pid_t pid = running.pid();
    EXPECT_FALSE(running.has_exited());
    running.kill_and_reap();
    EXPECT_TRUE(running.has_exited());
    EXPECT_TRUE(reaped(pid));
    running.kill_and_reap(); // a reaped pid is never signalled again

    const QString quick = write_script(dir.filePath("quick.sh"), "exit 3\n");
    ChildProcess done = ChildProcess::start(quick.toStdString(), {});
    const pid_t done_pid = done.pid();
    ASSERT_TRUE(wait_for_exit(done));
    EXPECT_TRUE(reaped(done_pid));
    done.kill_and_reap();

    pid_t dropped = 0;
    {
        ChildProcess scoped = ChildProcess::start(sleeper.toStdString(), {});
        dropped = scoped.pid();
    }
    EXPECT_TRUE(reaped(dropped));
}

TEST(ChildProcess, CpuSecondsGrowWhileAChildBurnsAndAreZeroWithoutOne)
{
    EXPECT_EQ(process_cpu_seconds(0), 0.0);
    EXPECT_EQ(process_cpu_seconds(-5), 0.0);
    QTemporaryDir dir;
    const QString burner = write_script(dir.filePath("burn.sh"), "while :; do :; done\n");
    ChildProcess child = ChildProcess::start(burner.toStdString(), {});
    QElapsedTimer timer;
    timer.start();
    while (process_cpu_seconds(child.pid()) <= 0.06 && timer.elapsed() < 20000)
        QThread::msleep(20);
    EXPECT_GT(process_cpu_seconds(child.pid()), 0.06);
    const pid_t pid = child.pid();
    child.kill_and_reap();
    EXPECT_EQ(process_cpu_seconds(pid), 0.0);
}

TEST(ChildProcess, StatCpuTicksAddUserAndKernelTimeAfterTheCommandName)
{
    const std::string line = "42 (a) b (c)) S 1 42 42 0 -1 4194560 100 0 0 0 250 17 0 0 20 0 1 0 9999 1000 10\n";
    EXPECT_EQ(stat_cpu_ticks(line), 267ULL);
    EXPECT_EQ(stat_cpu_ticks("42 (x) S 1 2"), std::nullopt);
    EXPECT_EQ(stat_cpu_ticks("no parenthesis"), std::nullopt);
    EXPECT_EQ(stat_cpu_ticks("42 (x) S 1 42 42 0 -1 4194560 100 0 0 0 zz 17 0"), std::nullopt);
}

} // namespace
} // namespace brindle
