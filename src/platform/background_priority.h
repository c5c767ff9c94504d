#pragma once
// Work that runs behind the window (the file index's build) leaves the
// processor to it: the calling thread's scheduling weight is lowered, and
// the threads it starts afterwards inherit the lower weight. Where the
// system refuses, the thread keeps its priority; nothing else changes.
namespace brindle {

void lower_calling_thread_priority();

// The calling thread's nice value (0 for normal work; higher is lower).
int calling_thread_nice();

} // namespace brindle
