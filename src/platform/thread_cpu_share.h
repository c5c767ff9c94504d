#pragma once
// The CPU share of the calling thread. Linux keeps a nice value per thread,
// so one worker can yield to the GUI thread without the rest of the program
// doing so: on a machine of two cores a busy worker otherwise takes half the
// time the window needs for a turn.
namespace brindle {

// Sets the calling thread's nice value (0 normal, 19 the least share);
// false when the system refuses it, the thread then runs as it was.
bool set_current_thread_nice(int nice);

// The calling thread's nice value.
int current_thread_nice();

} // namespace brindle
