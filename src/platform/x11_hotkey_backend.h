#pragma once
// System-wide hotkeys on an X11 display: each chord is a passive key grab on
// the root window (also with Caps Lock and Num Lock on), so the server hands
// the key to this program whichever window has the focus. A grab the server
// refuses means another program holds the chord.
#include "platform/hotkey_backend.h"
#include "platform/key_repeat_filter.h"

#include <QByteArray>
#include <QObject>

#include <map>
#include <vector>

union _XEvent;

namespace brindle {

class X11EventConnection;

class X11HotkeyBackend final : public QObject, public HotkeyBackend {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(X11HotkeyBackend)
public:
    explicit X11HotkeyBackend(const QByteArray& display_name = {}, QObject* parent = nullptr);
    ~X11HotkeyBackend() override;

    bool available() const override;
    bool register_hotkey(int hotkey_id, unsigned modifiers, unsigned vk) override;
    bool unregister_hotkey(int hotkey_id) override;
    void install_filter(HotkeyMessageFilter* filter) override;
    void remove_filter(HotkeyMessageFilter* filter) override;

private:
    struct Grab {
        unsigned keycode;
        unsigned mask;
        bool norepeat;
    };
    std::vector<unsigned> lock_variants() const;
    void ungrab(const Grab& grab);
    void on_event(union _XEvent& event);

    X11EventConnection* connection_;
    std::map<int, Grab> grabs_;
    std::vector<HotkeyMessageFilter*> filters_;
    KeyRepeatFilter repeats_;
};

} // namespace brindle
