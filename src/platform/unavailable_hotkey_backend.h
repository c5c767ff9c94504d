#pragma once
// The hotkey back end of displays without system-wide hotkeys (Wayland,
// offscreen): nothing registers, so callers keep their in-window shortcuts.
#include "platform/hotkey_backend.h"

namespace brindle {

class UnavailableHotkeyBackend final : public HotkeyBackend {
public:
    bool available() const override { return false; }
    bool register_hotkey(int, unsigned, unsigned) override { return false; }
    bool unregister_hotkey(int) override { return false; }
    void install_filter(HotkeyMessageFilter*) override { }
    void remove_filter(HotkeyMessageFilter*) override { }
};

} // namespace brindle
