#pragma once
// Process-wide hooks for exceptions nothing caught (written to crash.log) and
// the fault log, where a fatal native error leaves the stacks of all threads.
#include <exception>

namespace brindle {

// Makes `_hook` the handler of uncaught exceptions (std::terminate) and
// installs the thread keep-alive. Never throws.
void _install_crash_guard();

// Writes the "(excepthook)" entry for `evalue` to crash.log, without a rate
// limit. Never throws.
void _hook(std::exception_ptr evalue);

// Uncaught exception of a worker thread: logged under "thread-excepthook"
// (rate-limited like every `_log_exc` key). Call it from the thread's catch.
void _th_hook(std::exception_ptr error = std::current_exception());

// Rotates fault.log (to fault.log.prev, or fault.log.1 when too large and
// held), opens it for good, writes this run's header and points the native
// crash handler at it. Never throws.
void _install_fault_handler();

} // namespace brindle
