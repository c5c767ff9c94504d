#include "Calendar/core/exit_deadline.h"

#include "Calendar/core/data_paths.h"
#include "Calendar/core/exit_save_hold.h"
#include "Calendar/core/live_threads.h"

#include <QDeadlineTimer>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <cstdio>
#include <limits>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace brindle {
namespace {

constexpr qint64 kUnarmed = std::numeric_limits<qint64>::max();
constexpr auto kPollStep = std::chrono::milliseconds(5);

std::atomic<qint64> g_deadline_ms{kUnarmed};
std::atomic<const char*> g_stage{"close"};
std::atomic<int> g_armed_bound_ms{0};

// Never destroyed: the watcher may use it while statics are torn down.
std::function<void(int)>& end_hook()
{
    static auto* hook = new std::function<void(int)>;
    return *hook;
}

// The gate's hand-set clock serves tests only; the real watcher reads the
// monotonic clock itself, since the gate's seam is a static that may be gone
// by the time the deadline comes.
qint64 now_ms()
{
    return end_hook() ? _live_thread_gate_now_ms() : QDeadlineTimer::current().deadline();
}

// Taken while it is safe to ask (not during static destruction): the log's
// path and how many workers ran as the stage began.
QByteArray& log_path()
{
    static auto* path = new QByteArray;
    return *path;
}
std::atomic<int> g_running_at_stage{0};

void end_with(int code)
{
    std::fflush(nullptr);
    if (end_hook()) {
        end_hook()(code);
        return;
    }
    ::_exit(code);
}

// Plain C calls only: this may run while the program's statics and Qt are
// being torn down.
void end_now(int)
{
    char stamp[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local))
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    char line[512];
    const int n = std::snprintf(line, sizeof line,
                                "\n=== %s ===\nnote: exit: the close passed its %d ms bound during \"%s\", %d "
                                "worker(s) still running; the process ends now\n",
                                stamp, g_armed_bound_ms.load(), g_stage.load(), g_running_at_stage.load());
    if (const int fd = ::open(log_path().constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644); fd >= 0) {
        if (n > 0 && ::write(fd, line, std::min<size_t>(size_t(n), sizeof line - 1)) < 0)
            std::fputs("crash.log: the exit note could not be written\n", stderr);
        ::close(fd);
    }
    end_with(0);
}

void watch_exit_deadline()
{
    while (!_poll_exit_deadline())
        std::this_thread::sleep_for(kPollStep);
}

} // namespace

void arm_exit_deadline(int end_ms)
{
    qint64 expected = kUnarmed;
    if (!g_deadline_ms.compare_exchange_strong(expected, now_ms() + qMax(0, end_ms)))
        return;
    g_armed_bound_ms.store(end_ms);
    log_path() = QFile::encodeName(data_file(QStringLiteral("crash.log")));
    g_running_at_stage.store(_running_live_threads());
    if (!end_hook())
        std::thread(watch_exit_deadline).detach();
}

void _set_exit_stage(const char* stage)
{
    if (!stage)
        return;
    g_stage.store(stage);
    g_running_at_stage.store(_running_live_threads());
}

bool _poll_exit_deadline()
{
    if (now_ms() < g_deadline_ms.load())
        return false;
    // A save being written finishes first.
    return end_with_no_save_held(end_now, 0, false);
}

int exit_deadline_left_ms()
{
    const qint64 deadline = g_deadline_ms.load();
    if (deadline == kUnarmed)
        return -1;
    return int(std::clamp<qint64>(deadline - now_ms(), 0, std::numeric_limits<int>::max()));
}

void end_process_after_saves(int code)
{
    end_with_no_save_held(end_with, code, true);
}

void _set_exit_deadline_end_hook(std::function<void(int code)> end_process)
{
    end_hook() = std::move(end_process);
}

void _disarm_exit_deadline()
{
    g_deadline_ms.store(kUnarmed);
    g_stage.store("close");
}

} // namespace brindle
