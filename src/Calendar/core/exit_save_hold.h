#pragma once
// The saves being written as the process ends: its end waits for them, and
// once it has begun no new one starts.

namespace brindle {

// Held while what the user made is written or waits in the line of writes
// (deferred_writes.h), on any thread (several at once); the process's end
// waits for every one.
class ExitSaveHold {
public:
    ExitSaveHold();
    ~ExitSaveHold();
    ExitSaveHold(const ExitSaveHold&) = delete;
    ExitSaveHold& operator=(const ExitSaveHold&) = delete;
};

// Calls end(code) once no save is held, while holding off every new one
// (a new ExitSaveHold waits until `end` returns; in the program it never
// does). Without `wait`, returns false at once when a save is held; true
// when `end` was called.
bool end_with_no_save_held(void (*end)(int code), int code, bool wait);

} // namespace brindle
