#pragma once
// The program's end and the line of writes (deferred_writes.h): the
// settings changed last may still be on their way to the disk.

namespace brindle {

// Waits for the line for at most `bound_ms`, and never past the armed exit
// deadline (less the time to log and end). True when the line emptied;
// else crash.log names the files whose writes did not finish, and the
// process must end without its teardown (end_process_after_saves), since a
// writer still runs.
bool wait_for_queued_writes_at_exit(int bound_ms);

} // namespace brindle
