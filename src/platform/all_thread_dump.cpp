// The "dump at once" operation of the native crash handler: runs in ordinary
// context (the hang watchdog's thread), so names and lines are resolved.
#include "platform/native_crash_handler.h"

#include "platform/native_stack.h"
#include "platform/thread_stack_sampler.h"

#include <string>
#include <unistd.h>
#include <vector>

namespace brindle {
namespace {

constexpr int kPerThreadTimeoutMs = 500;

void collect_tid(pid_t tid, void* context)
{
    static_cast<std::vector<pid_t>*>(context)->push_back(tid);
}

bool write_all(int fd, const std::string& text)
{
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = write(fd, data, left);
        if (n <= 0)
            return false;
        data += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

std::string thread_heading(pid_t tid, const char* note)
{
    char name[32];
    read_thread_name(tid, name, sizeof name);
    std::string heading = "\nThread " + std::to_string(tid) + " (" + name + ")";
    if (tid == getpid())
        heading += " [main]";
    return heading + note + ":\n";
}

} // namespace

bool dump_all_thread_stacks(int fd)
{
    if (fd < 0 || !install_thread_sampler())
        return false;
    std::vector<pid_t> threads;
    if (for_each_thread(collect_tid, &threads) < 0)
        return false;
    const pid_t self = current_thread_id();
    const NativeStackSession one_load_for_all_threads;
    bool any = false;
    for (pid_t tid : threads) {
        std::string text;
        if (tid == self) {
            text = thread_heading(tid, " [dumping]") + format_native_stack(capture_native_stack());
            any = true;
        } else {
            void* frames[kMaxSampledFrames];
            const int depth = sample_thread_stack(tid, frames, kMaxSampledFrames, kPerThreadTimeoutMs);
            if (depth < 0) {
                text = thread_heading(tid, "") + "  (no answer)\n";
            } else {
                text = thread_heading(tid, "") + format_native_stack(std::vector<void*>(frames, frames + depth));
                any = true;
            }
        }
        if (!write_all(fd, text))
            return false;
    }
    return any;
}

} // namespace brindle
