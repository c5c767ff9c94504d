#pragma once
// The native crash handler: on a fatal signal it writes the stacks of all
// threads into a file opened in advance; it can also dump them at once.

namespace brindle {

// Points the fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) at the
// open descriptor `fd`, which must stay open: on a crash the stacks of all
// threads go there with plain writes, then the signal's default action ends
// the process. A later call replaces the descriptor. False when the handlers
// cannot be installed.
bool enable_native_crash_handler(int fd);

// Gives the calling thread an alternate signal stack, so that a crash by
// stack overflow still reaches the handler. Repeated calls do nothing.
void ensure_signal_alt_stack();

// Writes the stacks of all threads, with function names and source lines,
// to `fd` at once. Not for signal handlers. False when nothing could be
// sampled.
bool dump_all_thread_stacks(int fd);

} // namespace brindle
