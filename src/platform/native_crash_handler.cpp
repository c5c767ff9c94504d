#include "platform/native_crash_handler.h"

#include "platform/executable_symbols.h"
#include "platform/signal_safe_output.h"
#include "platform/thread_stack_sampler.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace brindle {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kCrashSampleTimeoutMs = 300;
constexpr size_t kAltStackSize = 256 * 1024;

std::atomic<int> g_crash_fd{-1};
std::atomic<pid_t> g_crashing_thread{0};

const char* signal_name(int sig)
{
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

void put_thread_heading(int fd, pid_t tid, const char* note)
{
    char name[32];
    read_thread_name(tid, name, sizeof name);
    put(fd, "\nThread ");
    put_number(fd, static_cast<unsigned long>(tid));
    put(fd, " (");
    put(fd, name);
    put(fd, ")");
    if (tid == getpid())
        put(fd, " [main]");
    put(fd, note);
    put(fd, ":\n");
}

void write_other_thread(pid_t tid, void* context)
{
    const int fd = *static_cast<int*>(context);
    if (tid == current_thread_id())
        return;
    put_thread_heading(fd, tid, "");
    void* frames[kMaxSampledFrames];
    const int depth = sample_thread_stack(tid, frames, kMaxSampledFrames, kCrashSampleTimeoutMs);
    if (depth < 0) {
        put(fd, "  (no answer)\n");
        return;
    }
    write_symbolized_frames(fd, frames, depth);
}

void restore_default_and_reraise(int sig)
{
    struct sigaction action { };
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
    raise(sig);
}

void on_fatal_signal(int sig, siginfo_t* info, void*)
{
    const pid_t self = current_thread_id();
    pid_t nobody = 0;
    if (!g_crashing_thread.compare_exchange_strong(nobody, self)) {
        if (nobody == self) {
            restore_default_and_reraise(sig); // crashed inside the handler
            return;
        }
        // Another thread is writing its report; it ends the process.
        timespec wait{10, 0};
        nanosleep(&wait, nullptr);
        restore_default_and_reraise(sig);
        return;
    }
    int fd = g_crash_fd.load();
    if (fd >= 0) {
        put(fd, "\nFatal signal ");
        put_number(fd, static_cast<unsigned long>(sig));
        put(fd, " (");
        put(fd, signal_name(sig));
        put(fd, ")");
        if (info && sig != SIGABRT) {
            put(fd, ", address ");
            put_number(fd, reinterpret_cast<unsigned long>(info->si_addr), 16);
        }
        put(fd, "\n");
        put_thread_heading(fd, self, " [crashed]");
        // The first two frames are this handler and the kernel's trampoline.
        void* frames[kMaxSampledFrames + 2];
        const int depth = backtrace(frames, kMaxSampledFrames + 2);
        if (depth > 2)
            write_symbolized_frames(fd, frames + 2, depth - 2);
        for_each_thread(write_other_thread, &fd);
        put(fd, "\n");
        fsync(fd);
    }
    restore_default_and_reraise(sig);
}

} // namespace

void ensure_signal_alt_stack()
{
    // The thread's own record, not a thread-local flag: a lone byte-sized
    // thread-local block is one mold mislays, breaking the program's load.
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
        return;
    void* memory = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = kAltStackSize;
    if (sigaltstack(&stack, nullptr) != 0) {
        munmap(memory, kAltStackSize);
        return;
    }
    // The stack belongs to the thread for its whole life.
}

bool enable_native_crash_handler(int fd)
{
    if (fd < 0 || !install_thread_sampler())
        return false;
    ensure_signal_alt_stack();
    // backtrace_symbols_fd resolves through the dynamic loader; warm it up
    // here rather than inside the handler.
    remember_executable_image();
    void* warm[2];
    const int depth = backtrace(warm, 2);
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_fd >= 0) {
        backtrace_symbols_fd(warm, depth, null_fd);
        close(null_fd);
    }
    g_crash_fd.store(fd);
    struct sigaction action { };
    action.sa_sigaction = on_fatal_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    bool all = true;
    for (int sig : kFatalSignals)
        all = sigaction(sig, &action, nullptr) == 0 && all;
    return all;
}

} // namespace brindle
