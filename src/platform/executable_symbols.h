#pragma once
// Names the running program's own functions in a stack written from a signal
// handler. The program exports no symbols of its own, so the dynamic loader
// (backtrace_symbols_fd) can name only the libraries' frames; the program's
// are looked up in its ELF symbol table, mapped from the executable file with
// plain system calls: nothing here allocates or takes a lock.

namespace brindle {

// Remembers where the program is loaded. Call once, outside a signal
// handler, before the first write_symbolized_frames.
void remember_executable_image();

// Writes one line per frame to `fd`, "<file>(<symbol>+0x<offset>)[0x<address>]"
// as backtrace_symbols_fd does: for a frame in the program whose symbol is
// known from the program's own table, for any other from the dynamic loader.
void write_symbolized_frames(int fd, void* const* frames, int depth);

} // namespace brindle
