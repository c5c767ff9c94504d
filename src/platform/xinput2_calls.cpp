#include "platform/xinput2_calls.h"

#include "platform/lazy_library.h"

namespace brindle {

namespace {

// The library's ABI name since libXi 1.2.
constexpr const char* kXiLibrary = "libXi.so.6";

bool load(XInput2Calls& calls)
{
    LazyLibrary library(kXiLibrary);
    library.bind("XIQueryVersion", &calls.query_version);
    library.bind("XIQueryDevice", &calls.query_device);
    library.bind("XIFreeDeviceInfo", &calls.free_device_info);
    library.bind("XISelectEvents", &calls.select_events);
    return library.loaded() && library.error().empty();
}

} // namespace

const XInput2Calls* xinput2_calls()
{
    static XInput2Calls calls;
    static const bool loaded = load(calls);
    return loaded ? &calls : nullptr;
}

} // namespace brindle
