#pragma once
// A shared library opened on its first use instead of with the program, for
// libraries that bring many others with them while most starts never call
// them. The handle is kept for the life of the process: callers hold pointers
// into it from every thread.
#include <dlfcn.h>

#include <string>

namespace brindle {

class LazyLibrary {
public:
    explicit LazyLibrary(const char* soname) : soname_(soname), handle_(::dlopen(soname, RTLD_NOW | RTLD_LOCAL))
    {
        if (!handle_) {
            const char* why = ::dlerror();
            error_.assign("cannot load ").append(soname_);
            if (why)
                error_.append(": ").append(why);
        }
    }

    bool loaded() const { return handle_ != nullptr; }
    const char* soname() const { return soname_; }
    // Why the library or the first missing entry point failed; empty when all is bound.
    const std::string& error() const { return error_; }

    // Looks `symbol` up into `slot` (null when missing or not loaded).
    template <class Fn> bool bind(const char* symbol, Fn* slot)
    {
        *slot = handle_ ? reinterpret_cast<Fn>(::dlsym(handle_, symbol)) : nullptr;
        if (handle_ && !*slot && error_.empty())
            error_.assign(soname_).append(" lacks ").append(symbol);
        return *slot != nullptr;
    }

private:
    const char* soname_;
    void* handle_;
    std::string error_;
};

} // namespace brindle
