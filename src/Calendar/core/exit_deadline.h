#pragma once
// The bound on the process's end once a close has begun. The close's waits
// share an ExitBudget, but what runs after them (the saves, the end of the
// event loop, destructors, static destructors, Qt's own teardown of plugins,
// media and threads) has no bound of its own; armed as the close begins, the
// deadline ends the process with _exit when it comes, whatever runs then,
// though never while a save of the user's data or settings is being written
// or waits in line (a slow disk makes the close longer, never lossy), and
// tells crash.log where the close was. Tests that set the end hook below read
// time on the exit gate's hand-set clock (live_threads.h).
#include "Calendar/core/exit_save_hold.h"

#include <QtGlobal>

#include <functional>

namespace brindle {

// Starts the watch: the process ends `end_ms` from now. Arming again does
// not move the deadline.
void arm_exit_deadline(int end_ms);

// Names the step the close is in, for the crash.log line; `stage` must live
// as long as the process (a literal).
void _set_exit_stage(const char* stage);

// How long until the armed deadline, or -1 when no close has armed one.
int exit_deadline_left_ms();

// Ends the process with _exit(code) once no save is held; from then on no
// new save begins. With the end hook below set, the hook ends it instead.
void end_process_after_saves(int code);

// Test seam. With `end_process` set, arm_exit_deadline starts no watcher:
// the test calls _poll_exit_deadline itself, which ends the process (through
// the hook) when the deadline has passed and no save is held; it returns
// whether it did.
void _set_exit_deadline_end_hook(std::function<void(int code)> end_process);
bool _poll_exit_deadline();
// Forgets an armed deadline (tests only).
void _disarm_exit_deadline();

} // namespace brindle
