#pragma once
// Call stacks of this process as readable text: the function, source file and
// line where debug information allows, the binary's exported name otherwise.
#include <string>
#include <vector>

namespace brindle {

// Return addresses of the calling thread, innermost first, without the frames
// of this function and `skip` further callers.
std::vector<void*> capture_native_stack(int skip = 0, int max_depth = 64);

// One line per frame, innermost last: "<indent>#<n> <function> at <file>:<line>".
// Frame #0 is the innermost one. Not for signal handlers.
std::string format_native_stack(const std::vector<void*>& frames, const std::string& indent = "  ");

// While one lives, the debug information stays loaded between stacks, for
// several formatted in a row; without one it goes after each stack (it
// takes tens of megabytes for the rest of the process otherwise).
class NativeStackSession {
public:
    NativeStackSession();
    ~NativeStackSession();
    NativeStackSession(const NativeStackSession&) = delete;
    NativeStackSession& operator=(const NativeStackSession&) = delete;
};

} // namespace brindle
