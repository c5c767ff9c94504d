#pragma once
// The four XInput 2 calls of the raw key feed, from libXi opened on the
// feed's first use instead of with the program: the feed is made after the
// first frame, and the library (with the one it brings) no longer adds to
// every start.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace brindle {

struct XInput2Calls {
    Status (*query_version)(Display*, int*, int*) = nullptr;
    XIDeviceInfo* (*query_device)(Display*, int, int*) = nullptr;
    void (*free_device_info)(XIDeviceInfo*) = nullptr;
    int (*select_events)(Display*, Window, XIEventMask*, int) = nullptr;
};

// The calls, loaded once and kept; null when the library or one of them is
// missing (the feed is then unavailable).
const XInput2Calls* xinput2_calls();

} // namespace brindle
