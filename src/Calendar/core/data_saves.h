#pragma once
// The saves of the user's data (tasks, reminders, festivals, notes): the
// store holds the change in memory at once and its file's write goes to the
// line of writes (deferred_writes.h), in the order asked, so that a slow disk
// never holds the thread that asked. Reads of the file and the process's end
// wait for it. A write that fails there is logged and told to the listener
// when it ends; the change stays in memory, and the next save of the file
// that lands carries it.
#include <exception>
#include <functional>

namespace brindle {

// Runs `write`, every write_file_atomic of it handed to the line; returns
// how many were handed. What `write` throws itself (a bound, a copy kept
// aside) reaches the caller. With `ended`, each handed write is heard there
// when it ends, on the line's telling thread (null when it landed), and the
// caller tells the failure itself; without, a failure goes to the listener.
using DataSaveEnded = std::function<void(std::exception_ptr error)>;
int save_data_in_line(const std::function<void()>& write, DataSaveEnded ended = {});

// Hears a handed-over data write that failed, on the line's telling thread,
// with its FileWriteError; empty removes it.
using DataSaveFailureListener = std::function<void(const std::exception_ptr& error)>;
void set_data_save_failure_listener(DataSaveFailureListener listener);

} // namespace brindle
