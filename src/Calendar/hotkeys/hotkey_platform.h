#pragma once
// The system services behind the keyboard features: system-wide hotkeys, the
// desktop's raw key feed and the native raise of a window. On an X11 display
// they are the X11 back ends; elsewhere (Wayland, offscreen) they report
// themselves unavailable and the features fall back to in-window keys.
#include <memory>

namespace brindle {

class HotkeyBackend;
class RawKeyFeed;
class WindowForeground;

struct HotkeyPlatform {
    std::shared_ptr<HotkeyBackend> hotkeys;
    std::shared_ptr<RawKeyFeed> raw_keys;
    std::shared_ptr<WindowForeground> foreground;
    // Whether keys synthesised by programs (XTEST on X11) count for the
    // double-Ctrl gesture; typed keys always do.
    bool count_injected_keys = false;

    // Whether system-wide hotkeys and the global double-Ctrl work here.
    bool system_wide_available() const;
};

// The back ends for the display Qt runs on ("xcb": X11).
HotkeyPlatform make_hotkey_platform();
// Back ends that all report unavailable.
HotkeyPlatform unavailable_hotkey_platform();

} // namespace brindle
