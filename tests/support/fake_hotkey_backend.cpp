#include "support/fake_hotkey_backend.h"

#include <algorithm>

namespace brindle {

bool FakeHotkeyBackend::register_hotkey(int hotkey_id, unsigned modifiers, unsigned vk)
{
    ++calls_;
    const Chord chord{modifiers & ~hotkey_mod::NOREPEAT, vk};
    if (!available_ || taken_.count(chord) || is_registered(chord.first, chord.second) || registered_.count(hotkey_id))
        return false;
    registered_[hotkey_id] = chord;
    last_norepeat_ = (modifiers & hotkey_mod::NOREPEAT) != 0;
    return true;
}

bool FakeHotkeyBackend::unregister_hotkey(int hotkey_id)
{
    ++calls_;
    return registered_.erase(hotkey_id) > 0;
}

void FakeHotkeyBackend::install_filter(HotkeyMessageFilter* filter)
{
    filters_.push_back(filter);
}

void FakeHotkeyBackend::remove_filter(HotkeyMessageFilter* filter)
{
    filters_.erase(std::remove(filters_.begin(), filters_.end(), filter), filters_.end());
}

bool FakeHotkeyBackend::send(int hotkey_id)
{
    const auto filters = filters_;
    for (auto it = filters.rbegin(); it != filters.rend(); ++it) {
        if ((*it)->hotkey_message(hotkey_id))
            return true;
    }
    return false;
}

bool FakeHotkeyBackend::press(unsigned modifiers, unsigned vk)
{
    for (const auto& [id, chord] : registered_) {
        if (chord == Chord{modifiers, vk})
            return send(id);
    }
    return false;
}

bool FakeHotkeyBackend::is_registered(unsigned modifiers, unsigned vk) const
{
    return std::any_of(registered_.begin(), registered_.end(), [&](const auto& entry) {
        return entry.second == Chord{modifiers, vk};
    });
}

} // namespace brindle
