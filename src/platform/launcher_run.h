#pragma once
// Runs a launcher (gio, xdg-open) and learns how it ended, waiting a bounded
// time and never killing it: a launcher that is still running at the bound
// is handing the item over (xdg-open may run the program itself and last as
// long as it does), so it is left to finish on its own. The launcher runs
// without a shell, in a session of its own, with the standard streams on
// the null device and default signal handling; its watcher is no child of
// this process, so nothing is left to reap. Safe from any thread; the call
// blocks its thread for at most `wait_ms`.
#include <QByteArray>
#include <QList>

namespace brindle {

struct LauncherRun {
    enum class End { Exited, StillRunning, NotStarted };
    End end = End::NotStarted;
    int exit_code = -1; // Exited: the exit status (128 + the signal's number when one ended it)
    int error = 0;      // NotStarted: errno of starting it
};

// `program` is an absolute path; `args` are passed as they are.
LauncherRun run_launcher(const QByteArray& program, const QList<QByteArray>& args, int wait_ms);

} // namespace brindle
