#pragma once
// The window's hotkey port over the one ShortcutBindings it owns; the
// bindings reach the window through its HotkeyHost.
#include "Calendar/app/feature_ports.h"

#include <memory>

namespace brindle {

class HotkeyHost;
class ShortcutBindings;

class AppHotkeyHost final : public HotkeyPort {
public:
    explicit AppHotkeyHost(HotkeyHost& window);
    ~AppHotkeyHost() override;

    void setup_shortcuts() override;
    void unbind_all_and_detach() override;
    void uninstall_dblctrl_hook() override;
    void remove_dblctrl_filter() override;

    ShortcutBindings& bindings() { return *bindings_; }

private:
    std::unique_ptr<ShortcutBindings> bindings_;
};

} // namespace brindle
