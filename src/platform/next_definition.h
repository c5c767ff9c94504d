#pragma once
// The program defines a few functions of the libraries Qt calls, to keep or
// hand over what they make; each definition reaches the library's own as the
// next one in the dynamic loader's look-up order.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace brindle {

// The library's own definition of `name`, behind the program's. Without one
// the program's definition would have nothing to call: the process ends.
template <class Fn>
Fn next_definition(const char* name)
{
    const auto fn = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
    if (!fn) {
        std::fprintf(stderr, "no library defines %s\n", name);
        std::abort();
    }
    return fn;
}

} // namespace brindle
