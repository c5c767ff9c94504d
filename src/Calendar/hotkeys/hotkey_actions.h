#pragma once
// The main window's side of the system-wide hotkeys and the double-Ctrl
// gesture: it owns the hotkey manager, registers the lock and file-search
// hotkeys (the lock with a fallback chord when another program holds its
// key), and holds the callbacks. Callbacks run inside a native or event
// dispatch and only queue their work on the window's deferral queue.
#include "Calendar/core/json_io.h"
#include "Calendar/hotkeys/hotkey_platform.h"

#include <QString>

#include <memory>
#include <optional>

namespace brindle {

class GlobalHotkeys;
class HotkeyHost;

class HotkeyActions {
public:
    // From the page switch to the reveal of the window.
    static constexpr int REVEAL_MS = 1000;

    HotkeyActions(HotkeyHost& host, HotkeyPlatform platform);
    ~HotkeyActions();

    // The hotkey manager, created on the first call.
    GlobalHotkeys& _ensure_global_hotkeys();
    GlobalHotkeys* hotkeys() const { return hotkeys_.get(); }

    bool _bind_global_file_search(const Json& seq);
    // Registers the lock key, or its fallback chord when the key is taken;
    // lock_global_seq then names what was registered.
    bool _bind_global_lock(const Json& seq);
    // The chord tried when a lock key is taken: the key with Alt, else Ctrl,
    // else Shift added; "" when there is none.
    static QString _lock_fallback_seq(const QString& text);
    // The lock key to show to the user.
    QString _lock_hotkey_hint() const;

    void _on_global_toggle_lock();
    void _on_global_file_search();
    void _on_double_ctrl();

    // Switches to the file-search page, then reveals the window after the
    // reveal delay when it is minimised, hidden or not active.
    void _open_file_search_from_hotkey();
    void _ensure_window_visible();

    const HotkeyPlatform& platform() const { return platform_; }
    // The lock chord registered system-wide now (the key or its fallback).
    const std::optional<QString>& lock_global_seq() const { return lock_global_seq_; }

private:
    HotkeyHost& host_;
    HotkeyPlatform platform_;
    std::unique_ptr<GlobalHotkeys> hotkeys_;
    std::optional<QString> lock_global_seq_;
};

} // namespace brindle
