#include "platform/thread_stack_sampler.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace brindle {
namespace {

// The request word holds a sequence number and a phase, so a late answer to
// an abandoned request can never land in a later one.
enum Phase : uint64_t { kIdle = 0, kRequested = 1, kWriting = 2, kDone = 3 };

struct SampleSlot {
    std::atomic<uint64_t> request{0};
    std::atomic<pid_t> target{0};
    std::atomic<int> depth{0};
    void* frames[kMaxSampledFrames]{};
};

SampleSlot g_slot;
std::atomic<uint64_t> g_next_sequence{1};
std::atomic<pid_t> g_sampler_owner{0};
std::atomic<int> g_sample_signal{0};

uint64_t phase_of(uint64_t request)
{
    return request & 3u;
}

// Frames of the handler itself and of the kernel's signal trampoline.
constexpr int kHandlerFrames = 2;

void on_sample_signal(int, siginfo_t*, void*)
{
    const int saved_errno = errno;
    const uint64_t request = g_slot.request.load(std::memory_order_acquire);
    if (phase_of(request) == kRequested && g_slot.target.load(std::memory_order_acquire) == current_thread_id()) {
        void* local[kMaxSampledFrames + kHandlerFrames];
        const int got = backtrace(local, kMaxSampledFrames + kHandlerFrames);
        uint64_t expected = request;
        const uint64_t writing = (request & ~uint64_t(3)) | kWriting;
        if (g_slot.request.compare_exchange_strong(expected, writing, std::memory_order_acq_rel)) {
            int depth = 0;
            for (int i = kHandlerFrames; i < got; ++i)
                g_slot.frames[depth++] = local[i];
            g_slot.depth.store(depth, std::memory_order_release);
            g_slot.request.store((request & ~uint64_t(3)) | kDone, std::memory_order_release);
        }
    }
    errno = saved_errno;
}

double sampler_clock_ms()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

void pause_briefly()
{
    timespec pause{0, 200 * 1000};
    nanosleep(&pause, nullptr);
}

// One sampler at a time; a caller that cannot get it within the grace time
// (a crash while the watchdog samples) goes ahead regardless.
class SamplerTurn {
public:
    explicit SamplerTurn(int grace_ms)
    {
        const pid_t self = current_thread_id();
        const double until = sampler_clock_ms() + grace_ms;
        pid_t idle = 0;
        while (!g_sampler_owner.compare_exchange_weak(idle, self)) {
            if (idle == self || sampler_clock_ms() > until)
                return;
            idle = 0;
            pause_briefly();
        }
        owned_ = true;
    }
    ~SamplerTurn()
    {
        if (owned_)
            g_sampler_owner.store(0);
    }

private:
    bool owned_ = false;
};

size_t copy_text(char* out, size_t size, const char* text)
{
    size_t n = 0;
    while (text[n] != '\0' && n + 1 < size) {
        out[n] = text[n];
        ++n;
    }
    out[n] = '\0';
    return n;
}

void format_task_path(pid_t tid, const char* leaf, char* out, size_t size)
{
    char digits[16];
    int n = 0;
    unsigned long value = static_cast<unsigned long>(tid);
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && n < 15);
    size_t pos = copy_text(out, size, "/proc/self/task/");
    while (n > 0 && pos + 1 < size)
        out[pos++] = digits[--n];
    out[pos] = '\0';
    copy_text(out + pos, size - pos, leaf);
}

} // namespace

pid_t current_thread_id()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

bool install_thread_sampler()
{
    if (g_sample_signal.load() != 0)
        return true;
    // backtrace() loads the unwinder on first use; do it here, outside any
    // signal handler.
    void* warm[4];
    backtrace(warm, 4);
    const int signal_number = SIGRTMIN + 4;
    struct sigaction action { };
    action.sa_sigaction = on_sample_signal;
    action.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    if (sigaction(signal_number, &action, nullptr) != 0)
        return false;
    g_sample_signal.store(signal_number);
    return true;
}

int for_each_thread(void (*visit)(pid_t tid, void* context), void* context)
{
    const int dir = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return -1;
    int count = 0;
    alignas(8) char buffer[4096];
    for (;;) {
        const long got = syscall(SYS_getdents64, dir, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (long offset = 0; offset < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + offset);
            offset += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] < '0' || name[0] > '9')
                continue;
            long tid = 0;
            for (const char* c = name; *c >= '0' && *c <= '9'; ++c)
                tid = tid * 10 + (*c - '0');
            visit(static_cast<pid_t>(tid), context);
            ++count;
        }
    }
    close(dir);
    return count;
}

int sample_thread_stack(pid_t tid, void** frames, int max_frames, int timeout_ms)
{
    const int signal_number = g_sample_signal.load();
    if (signal_number == 0 || max_frames <= 0)
        return -1;
    SamplerTurn turn(timeout_ms + 1000);
    const uint64_t base = g_next_sequence.fetch_add(1) << 2;
    g_slot.target.store(tid, std::memory_order_release);
    g_slot.request.store(base | kRequested, std::memory_order_release);
    if (syscall(SYS_tgkill, getpid(), tid, signal_number) != 0) {
        g_slot.request.store(base | kIdle, std::memory_order_release);
        return -1;
    }
    const double until = sampler_clock_ms() + timeout_ms;
    for (;;) {
        const uint64_t request = g_slot.request.load(std::memory_order_acquire);
        if (request == (base | kDone))
            break;
        if (sampler_clock_ms() > until) {
            uint64_t expected = base | kRequested;
            if (g_slot.request.compare_exchange_strong(expected, base | kIdle))
                return -1;
            // The thread is copying its frames right now: that takes no time.
            if (sampler_clock_ms() > until + 100.0)
                return -1;
        }
        pause_briefly();
    }
    const int depth = g_slot.depth.load(std::memory_order_acquire);
    const int kept = depth < max_frames ? depth : max_frames;
    for (int i = 0; i < kept; ++i)
        frames[i] = g_slot.frames[i];
    g_slot.request.store(base | kIdle, std::memory_order_release);
    return kept;
}

void read_thread_name(pid_t tid, char* out, int size)
{
    if (size <= 0)
        return;
    copy_text(out, static_cast<size_t>(size), "?");
    char path[64];
    format_task_path(tid, "/comm", path, sizeof path);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    const ssize_t got = read(fd, out, static_cast<size_t>(size - 1));
    close(fd);
    if (got <= 0) {
        copy_text(out, static_cast<size_t>(size), "?");
        return;
    }
    ssize_t end = got;
    while (end > 0 && (out[end - 1] == '\n' || out[end - 1] == '\r'))
        --end;
    out[end] = '\0';
}

} // namespace brindle
