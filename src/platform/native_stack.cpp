#include "platform/native_stack.h"

#define BACKWARD_HAS_DW 1
#include <backward.hpp>

#include <execinfo.h>
#include <link.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace brindle {
namespace {

// Loading the debug information is the slow part, and it takes tens of
// megabytes: the resolver lives only while a stack is formatted, or while a
// NativeStackSession asks for several in a row. What it found is kept by
// address, until the set of loaded objects changes. libdw sessions are not
// thread-safe: one user at a time.
struct CachedResolver {
    std::mutex lock;
    std::unique_ptr<backward::TraceResolver> resolver;
    int sessions = 0;
    unsigned long long loads = 0;
    unsigned long long unloads = 0;
    // Walking the debug information for one address takes milliseconds, and
    // the same places are logged again and again.
    std::unordered_map<void*, std::string> described;
};

constexpr size_t kMaxDescribedFrames = 8192;

CachedResolver& cached_resolver()
{
    static auto* cache = new CachedResolver;
    return *cache;
}

int read_load_counters(dl_phdr_info* info, size_t, void* data)
{
    auto* counters = static_cast<unsigned long long*>(data);
    counters[0] = info->dlpi_adds;
    counters[1] = info->dlpi_subs;
    return 1; // the counters are the same in every entry
}

void forget_if_objects_changed(CachedResolver& cache)
{
    unsigned long long counters[2] = {0, 0};
    dl_iterate_phdr(read_load_counters, counters);
    if (counters[0] != cache.loads || counters[1] != cache.unloads) {
        cache.resolver.reset();
        cache.described.clear();
        cache.loads = counters[0];
        cache.unloads = counters[1];
    }
}

// The debug information goes with the resolver, and the heap pages it took
// go back to the system: freed, they would stay resident below the heap's
// top (9 MB after one traceback, more for larger units).
void release_resolver(CachedResolver& cache)
{
    cache.resolver.reset();
    malloc_trim(0);
}

backward::TraceResolver& resolver_for(CachedResolver& cache, const std::vector<void*>& frames)
{
    if (!cache.resolver)
        cache.resolver = std::make_unique<backward::TraceResolver>();
    cache.resolver->load_addresses(frames.data(), static_cast<int>(frames.size()));
    return *cache.resolver;
}

std::string describe_frame(backward::TraceResolver& resolver, void* address, size_t index)
{
    // A return address points past the call; look up the call instruction.
    void* lookup = static_cast<char*>(address) - 1;
    backward::ResolvedTrace trace = resolver.resolve(backward::ResolvedTrace(backward::Trace(lookup, index)));
    std::string function = !trace.source.function.empty() ? trace.source.function : trace.object_function;
    char pc[32];
    std::snprintf(pc, sizeof pc, "0x%zx", reinterpret_cast<size_t>(address));
    std::string line = function.empty() ? std::string("??") : function;
    if (!trace.source.filename.empty()) {
        line += " at " + trace.source.filename;
        if (trace.source.line > 0)
            line += ":" + std::to_string(trace.source.line);
    } else if (!trace.object_filename.empty()) {
        line += " in " + trace.object_filename;
    }
    return line + " [" + pc + "]";
}

} // namespace

__attribute__((noinline)) std::vector<void*> capture_native_stack(int skip, int max_depth)
{
    // A sanitizer's wrapper of backtrace adds frames of its own before this
    // one: the caller's frame is found by its return address, else taken to
    // be the second.
    constexpr int kWrapperFrames = 4;
    const int wanted = std::max(1, max_depth + skip + 1 + kWrapperFrames);
    std::vector<void*> frames(static_cast<size_t>(wanted));
    const int depth = backtrace(frames.data(), wanted);
    frames.resize(static_cast<size_t>(std::max(depth, 0)));
    const auto caller = std::find(frames.begin(), frames.end(), __builtin_return_address(0));
    const size_t own = caller != frames.end() ? static_cast<size_t>(caller - frames.begin()) : 1;
    const size_t drop = std::min(frames.size(), own + static_cast<size_t>(skip));
    frames.erase(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(drop));
    if (frames.size() > static_cast<size_t>(max_depth))
        frames.resize(static_cast<size_t>(max_depth));
    return frames;
}

std::string format_native_stack(const std::vector<void*>& frames, const std::string& indent)
{
    if (frames.empty())
        return indent + "(no frames)\n";
    CachedResolver& cache = cached_resolver();
    std::lock_guard<std::mutex> guard(cache.lock);
    forget_if_objects_changed(cache);
    if (cache.described.size() > kMaxDescribedFrames)
        cache.described.clear();
    std::string text;
    backward::TraceResolver* resolver = nullptr; // loaded at the first frame not described yet
    for (size_t i = frames.size(); i-- > 0;) {
        auto known = cache.described.find(frames[i]);
        if (known == cache.described.end()) {
            if (!resolver)
                resolver = &resolver_for(cache, frames);
            known = cache.described.emplace(frames[i], describe_frame(*resolver, frames[i], i)).first;
        }
        text += indent + "#" + std::to_string(i) + " " + known->second + "\n";
    }
    if (cache.sessions == 0 && cache.resolver)
        release_resolver(cache);
    return text;
}

NativeStackSession::NativeStackSession()
{
    CachedResolver& cache = cached_resolver();
    std::lock_guard<std::mutex> guard(cache.lock);
    ++cache.sessions;
}

NativeStackSession::~NativeStackSession()
{
    CachedResolver& cache = cached_resolver();
    std::lock_guard<std::mutex> guard(cache.lock);
    if (--cache.sessions == 0 && cache.resolver)
        release_resolver(cache);
}

} // namespace brindle
