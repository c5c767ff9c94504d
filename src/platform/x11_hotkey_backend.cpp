#include "platform/x11_hotkey_backend.h"

#include "platform/x11_event_connection.h"
#include "platform/x11_key_mapping.h"

#include <algorithm>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace brindle {

namespace {

// The modifier mask that Num Lock sets on this server's keyboard, 0 when no
// modifier carries it.
unsigned num_lock_mask(Display* display)
{
    const KeyCode num_lock = XKeysymToKeycode(display, XK_Num_Lock);
    XModifierKeymap* map = XGetModifierMapping(display);
    if (!map)
        return 0;
    unsigned mask = 0;
    for (int modifier = 0; modifier < 8 && num_lock; ++modifier) {
        for (int k = 0; k < map->max_keypermod; ++k) {
            if (map->modifiermap[modifier * map->max_keypermod + k] == num_lock)
                mask = 1u << modifier;
        }
    }
    XFreeModifiermap(map);
    return mask;
}

} // namespace

X11HotkeyBackend::X11HotkeyBackend(const QByteArray& display_name, QObject* parent)
    : QObject(parent), connection_(new X11EventConnection(display_name, this))
{
    if (Display* display = connection_->display()) {
        // Held keys then repeat as presses alone, which tells repeats apart.
        Bool supported = False;
        XkbSetDetectableAutoRepeat(display, True, &supported);
    }
    connection_->set_handler([this](XEvent& event) { on_event(event); });
}

X11HotkeyBackend::~X11HotkeyBackend()
{
    for (const auto& [id, grab] : grabs_)
        ungrab(grab);
    if (Display* display = connection_->display())
        XSync(display, False);
}

bool X11HotkeyBackend::available() const
{
    return connection_->display() != nullptr;
}

std::vector<unsigned> X11HotkeyBackend::lock_variants() const
{
    const unsigned num = num_lock_mask(connection_->display());
    std::vector<unsigned> variants{0, LockMask};
    if (num && num != LockMask) {
        variants.push_back(num);
        variants.push_back(num | LockMask);
    }
    return variants;
}

bool X11HotkeyBackend::register_hotkey(int hotkey_id, unsigned modifiers, unsigned vk)
{
    Display* display = connection_->display();
    if (!display || grabs_.count(hotkey_id))
        return false;
    const unsigned long keysym = x11_keysym_for_vk(vk);
    const unsigned keycode = keysym ? XKeysymToKeycode(display, keysym) : 0;
    if (!keycode)
        return false;
    const Grab grab{keycode, x11_modifier_mask(modifiers), (modifiers & hotkey_mod::NOREPEAT) != 0};
    const Window root = connection_->root();
    const std::vector<unsigned> variants = lock_variants();
    const bool ok = connection_->run_checked([&] {
        for (const unsigned extra : variants)
            XGrabKey(display, int(keycode), grab.mask | extra, root, False, GrabModeAsync, GrabModeAsync);
    });
    if (!ok) {
        // Another program holds at least one variant: release the ones taken.
        ungrab(grab);
        XSync(display, False);
        return false;
    }
    grabs_[hotkey_id] = grab;
    return true;
}

void X11HotkeyBackend::ungrab(const Grab& grab)
{
    Display* display = connection_->display();
    if (!display)
        return;
    // Ungrabbing a combination held by another client is a no-op for it.
    connection_->run_checked([&] {
        for (const unsigned extra : lock_variants())
            XUngrabKey(display, int(grab.keycode), grab.mask | extra, connection_->root());
    });
}

bool X11HotkeyBackend::unregister_hotkey(int hotkey_id)
{
    const auto found = grabs_.find(hotkey_id);
    if (found == grabs_.end())
        return false;
    ungrab(found->second);
    grabs_.erase(found);
    return true;
}

void X11HotkeyBackend::install_filter(HotkeyMessageFilter* filter)
{
    filters_.push_back(filter);
}

void X11HotkeyBackend::remove_filter(HotkeyMessageFilter* filter)
{
    filters_.erase(std::remove(filters_.begin(), filters_.end(), filter), filters_.end());
}

void X11HotkeyBackend::on_event(XEvent& event)
{
    if (event.type == KeyRelease) {
        repeats_.release(event.xkey.keycode, event.xkey.time);
        return;
    }
    if (event.type != KeyPress)
        return;
    const bool repeat = repeats_.press_is_repeat(event.xkey.keycode, event.xkey.time);
    const unsigned ignored = lock_variants().back(); // Caps Lock and Num Lock together
    const unsigned state = event.xkey.state & ~ignored & 0xFF;
    for (const auto& [id, grab] : grabs_) {
        if (grab.keycode != event.xkey.keycode || grab.mask != state)
            continue;
        if (repeat && grab.norepeat)
            return;
        const auto filters = filters_;
        for (auto it = filters.rbegin(); it != filters.rend(); ++it) {
            if ((*it)->hotkey_message(id))
                return;
        }
        return;
    }
}

} // namespace brindle

#include "moc_x11_hotkey_backend.cpp"
