#pragma once
// System-wide hotkeys as the operating system offers them: a chord (modifier
// flags and a Windows-style virtual-key code) registered under an id, and a
// message carrying that id whenever the chord is pressed anywhere on the
// desktop. Messages reach the installed filters on the GUI thread.
namespace brindle {

// Modifier flags of a chord, the values RegisterHotKey takes.
namespace hotkey_mod {
constexpr unsigned ALT = 0x0001;
constexpr unsigned CONTROL = 0x0002;
constexpr unsigned SHIFT = 0x0004;
constexpr unsigned WIN = 0x0008;
constexpr unsigned NOREPEAT = 0x4000; // holding the keys does not repeat the message
} // namespace hotkey_mod

// Receives hotkey messages. The back end keeps only a plain pointer to an
// installed filter: take it off before destroying it.
class HotkeyMessageFilter {
public:
    virtual ~HotkeyMessageFilter() = default;
    // True when the message was handled and must go no further.
    virtual bool hotkey_message(int hotkey_id) = 0;
};

class HotkeyBackend {
public:
    virtual ~HotkeyBackend() = default;

    // False where the display offers no system-wide hotkeys; every
    // registration then fails.
    virtual bool available() const = 0;

    // False when the chord cannot be registered: no such key on this
    // keyboard, or another program already holds the chord.
    virtual bool register_hotkey(int hotkey_id, unsigned modifiers, unsigned vk) = 0;
    virtual bool unregister_hotkey(int hotkey_id) = 0;

    // The latest installed filter sees a message first.
    virtual void install_filter(HotkeyMessageFilter* filter) = 0;
    virtual void remove_filter(HotkeyMessageFilter* filter) = 0;
};

} // namespace brindle
