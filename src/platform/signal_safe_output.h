#pragma once
// Text output for signal handlers: plain write(2) calls, no allocation, no
// lock. A failed write drops the rest of that piece.

namespace brindle {

void put(int fd, const char* text);
// `value` in decimal, or with base 16 as "0x" and lower-case hex digits.
void put_number(int fd, unsigned long value, int base = 10);

} // namespace brindle
