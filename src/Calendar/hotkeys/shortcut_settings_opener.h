#pragma once
// Opens the shortcut dialog in two phases: the entry only sets a click guard
// and queues the opening on a clean turn of the event loop; the opening
// builds, runs and applies the dialog and resets the guard however it ends.
// While the dialog is open the system-wide hotkeys are released, so a field
// can record a key that is bound system-wide (the grab would swallow it);
// they come back however the dialog ends.
#include "Calendar/core/json_io.h"

#include <functional>

namespace brindle {

class HotkeyHost;
class ShortcutSettingsDialog;

class ShortcutSettingsOpener {
public:
    // `current` gives the bindings to show, `apply` makes stored bindings
    // live (and takes the system-wide hotkeys back), `system_wide` tells the
    // dialog whether system hotkeys exist, `suspend` releases the system-wide
    // hotkeys while the dialog records.
    ShortcutSettingsOpener(HotkeyHost& host, std::function<Json()> current, std::function<void()> apply,
                           std::function<bool()> system_wide, std::function<void()> suspend);

    void show_shortcut_settings();
    // The entry's former name, for old callers.
    void show_shortcuts_help() { show_shortcut_settings(); }
    // The dialog is pending or open; another request is then ignored.
    bool dialog_open() const { return shortcut_dlg_open_; }

private:
    void _open_shortcut_settings_now();
    ShortcutSettingsDialog* _build_shortcut_settings();

    bool shortcut_dlg_open_ = false;
    HotkeyHost& host_;
    std::function<Json()> current_;
    std::function<void()> apply_;
    std::function<bool()> system_wide_;
    std::function<void()> suspend_;
};

} // namespace brindle
