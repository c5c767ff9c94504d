#include "platform/signal_safe_output.h"

#include <cstring>
#include <unistd.h>

namespace brindle {

void put(int fd, const char* text)
{
    size_t left = strlen(text);
    while (left > 0) {
        const ssize_t n = write(fd, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

void put_number(int fd, unsigned long value, int base)
{
    char digits[24];
    int n = 0;
    do {
        const unsigned long digit = value % static_cast<unsigned long>(base);
        digits[n++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        value /= static_cast<unsigned long>(base);
    } while (value > 0 && n < 23);
    char text[26];
    int pos = 0;
    if (base == 16) {
        text[pos++] = '0';
        text[pos++] = 'x';
    }
    while (n > 0)
        text[pos++] = digits[--n];
    text[pos] = '\0';
    put(fd, text);
}

} // namespace brindle
