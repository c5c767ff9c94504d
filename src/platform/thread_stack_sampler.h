#pragma once
// Stacks of the other threads of this process: each thread is interrupted in
// turn by a reserved real-time signal and records its own return addresses,
// while the caller waits a bounded time for it. Every function here is
// async-signal-safe once the sampler is installed, so the crash handler can
// use it from inside a signal handler.
#include <sys/types.h>

namespace brindle {

constexpr int kMaxSampledFrames = 64;

// Installs the sampling signal handler (once). False when it cannot.
bool install_thread_sampler();

pid_t current_thread_id();

// Calls `visit` for every thread of the process; returns how many there were,
// or -1 when the thread list cannot be read.
int for_each_thread(void (*visit)(pid_t tid, void* context), void* context);

// Fills `frames` with the return addresses of thread `tid`, innermost first,
// and returns their number; -1 when the thread did not answer within
// `timeout_ms` (it blocks the signal, or is gone).
int sample_thread_stack(pid_t tid, void** frames, int max_frames, int timeout_ms);

// The thread's name from /proc, NUL-terminated; "?" when unknown.
void read_thread_name(pid_t tid, char* out, int size);

} // namespace brindle
