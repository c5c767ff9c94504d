#include "platform/launcher_run.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace brindle {

namespace launcher_run_detail {

// What the watcher writes into the report pipe, once.
struct Report {
    char kind; // 'E' not started (value: errno), 'X' exited (value: status)
    int value;
};

void send(int fd, char kind, int value)
{
    const Report report{kind, value};
    while (::write(fd, &report, sizeof report) < 0 && errno == EINTR) { }
}

// This program's handlers and mask are its own, not the launcher's or the
// watcher's.
void default_signals()
{
    struct sigaction dfl { };
    dfl.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s)
        ::sigaction(s, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The children of this process only make system calls until they exec or
// exit, as the child of a threaded process must.
[[noreturn]] void watch(const char* program, char* const* argv, int report_fd, int null_fd)
{
    default_signals();
    ::setsid();
    const pid_t launcher = ::fork();
    if (launcher == 0) {
        ::dup2(null_fd, 0);
        ::dup2(null_fd, 1);
        ::dup2(null_fd, 2);
#ifdef SYS_close_range
        ::syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */); // inherits nothing else
#endif
        ::execve(program, argv, environ);
        send(report_fd, 'E', errno); // the report pipe closes on exec, so only a failed one writes
        ::_exit(127);
    }
    if (launcher < 0) {
        send(report_fd, 'E', errno);
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(launcher, &status, 0) < 0 && errno == EINTR) { }
    send(report_fd, 'X', WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    ::_exit(0);
}

} // namespace launcher_run_detail

LauncherRun run_launcher(const QByteArray& program, const QList<QByteArray>& args, int wait_ms)
{
    using namespace launcher_run_detail;
    LauncherRun out;
    QList<QByteArray> items{program};
    items += args;
    std::vector<char*> argv;
    for (QByteArray& item : items)
        argv.push_back(item.data());
    argv.push_back(nullptr);

    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        out.error = errno;
        return out;
    }
    const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_fd < 0) {
        out.error = errno;
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        return out;
    }
    // A go-between that leaves at once, so that the watcher is no child of
    // this process and the launcher may outlive the wait.
    const pid_t between = ::fork();
    if (between == 0) {
        if (::fork() == 0)
            watch(program.constData(), argv.data(), pipe_fds[1], null_fd);
        ::_exit(0);
    }
    const int fork_error = errno;
    ::close(pipe_fds[1]);
    ::close(null_fd);
    if (between < 0) {
        ::close(pipe_fds[0]);
        out.error = fork_error;
        return out;
    }
    while (::waitpid(between, nullptr, 0) < 0 && errno == EINTR) { }

    const QDeadlineTimer deadline(wait_ms);
    Report report{};
    ssize_t got = -1;
    while (true) {
        pollfd p{pipe_fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, int(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready > 0)
            while ((got = ::read(pipe_fds[0], &report, sizeof report)) < 0 && errno == EINTR) { }
        break;
    }
    ::close(pipe_fds[0]);
    if (got == ssize_t(sizeof report) && report.kind == 'X') {
        out.end = LauncherRun::End::Exited;
        out.exit_code = report.value;
    } else if (got == ssize_t(sizeof report)) {
        out.error = report.value;
    } else if (got < 0 && deadline.hasExpired()) {
        out.end = LauncherRun::End::StillRunning;
    } else {
        out.error = ECHILD; // the watcher ended without a word
    }
    return out;
}

} // namespace brindle
