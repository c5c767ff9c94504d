#pragma once
// A thread a close could not wait for is left running, never destroyed while
// it runs: once it has ended it is deleted on the GUI thread, and then what it
// still used goes with it.
#include <functional>

class QThread;

namespace brindle {

// `thread` has no parent. `then` runs after its deletion (it frees what the
// thread used). Call on the GUI thread, with the application alive.
void delete_once_ended(QThread* thread, std::function<void()> then = {});

// The stop of an owner that lets go of its thread: waits up to `wait_ms` for
// `thread` to end and deletes it then; one still running is taken from its
// parent and deleted once it has ended. Either way the caller holds it no
// more. True when it ended within the wait.
bool delete_after_wait(QThread* thread, int wait_ms);

} // namespace brindle
