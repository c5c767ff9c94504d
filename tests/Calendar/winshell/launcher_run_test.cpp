// Launchers watched for their exit status within a bound and never killed.
#include "platform/launcher_run.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>

namespace brindle {
namespace {

LauncherRun run_sh(const QByteArray& script, const QList<QByteArray>& args = {}, int wait_ms = 10000)
{
    return run_launcher("/bin/sh", QList<QByteArray>{"-c", script, "sh"} + args, wait_ms);
}

TEST(LauncherRun, ExitStatusesAndStartFailuresAreReported)
{
    const struct {
        const char* script;
        int code;
    } cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"kill -9 $$", 128 + SIGKILL},
        {"read line", 1}, // standard input is the null device: no wait for a terminal
    };
    for (const auto& c : cases) {
        const LauncherRun run = run_sh(c.script);
        EXPECT_EQ(run.end, LauncherRun::End::Exited) << c.script;
        EXPECT_EQ(run.exit_code, c.code) << c.script;
    }
    const LauncherRun missing = run_launcher("/nonexistent/launcher", {}, 10000);
    EXPECT_EQ(missing.end, LauncherRun::End::NotStarted);
    EXPECT_EQ(missing.error, ENOENT);
}

TEST(LauncherRun, ArgumentsArriveAsGiven)
{
    QTemporaryDir dir;
    const QByteArray out = QFile::encodeName(dir.filePath("args"));
    const QList<QByteArray> args = {"a b", "$HOME", "'q\"", "bad\xFF", "-x"};
    const LauncherRun recorded = run_launcher(
        "/bin/sh", QList<QByteArray>{"-c", "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$0\"", out} + args,
        10000);
    ASSERT_EQ(recorded.end, LauncherRun::End::Exited);
    QFile f(dir.filePath("args"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QList<QByteArray> got = f.readAll().split('\0');
    got.removeLast();
    EXPECT_EQ(got, args);
}

// A launcher still busy at the bound is handing the item over: it is left
// running, in a session of its own.
TEST(LauncherRun, ALauncherStillRunningAtTheBoundIsLeftAlone)
{
    QTemporaryDir dir;
    const QByteArray pid_file = QFile::encodeName(dir.filePath("pid"));
    const LauncherRun run = run_launcher(
        "/bin/sh", {"-c", "echo $$ > \"$0.part\" && mv \"$0.part\" \"$0\" && exec sleep 60", pid_file}, 200);
    EXPECT_EQ(run.end, LauncherRun::End::StillRunning);
    QFile f(QFile::decodeName(pid_file));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.exists(); }, 10000));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const pid_t pid = pid_t(f.readAll().trimmed().toLongLong());
    ASSERT_GT(pid, 0);
    EXPECT_EQ(::kill(pid, 0), 0); // alive
    EXPECT_NE(::getsid(pid), ::getsid(0));
    ::kill(pid, SIGKILL);
}

} // namespace
} // namespace brindle
