#pragma once
// Test stand-in for the system's hotkey service: records registrations,
// refuses chosen chords as if another program held them, and presses a
// registered chord on request.
#include "platform/hotkey_backend.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace brindle {

class FakeHotkeyBackend final : public HotkeyBackend {
public:
    using Chord = std::pair<unsigned, unsigned>; // modifiers without NOREPEAT, vk

    bool available() const override { return available_; }
    bool register_hotkey(int hotkey_id, unsigned modifiers, unsigned vk) override;
    bool unregister_hotkey(int hotkey_id) override;
    void install_filter(HotkeyMessageFilter* filter) override;
    void remove_filter(HotkeyMessageFilter* filter) override;

    void set_available(bool on) { available_ = on; }
    void hold_elsewhere(unsigned modifiers, unsigned vk) { taken_.insert({modifiers, vk}); }

    // Delivers a hotkey message for `hotkey_id` as the system would; returns
    // whether a filter handled it.
    bool send(int hotkey_id);
    // Presses a chord: a message for the id it is registered under; false
    // when nothing holds it.
    bool press(unsigned modifiers, unsigned vk);

    bool is_registered(unsigned modifiers, unsigned vk) const;
    const std::map<int, Chord>& registrations() const { return registered_; }
    const std::vector<HotkeyMessageFilter*>& filters() const { return filters_; }
    bool last_norepeat() const { return last_norepeat_; }
    int system_calls() const { return calls_; }

private:
    bool available_ = true;
    bool last_norepeat_ = false;
    int calls_ = 0;
    std::set<Chord> taken_;
    std::map<int, Chord> registered_;
    std::vector<HotkeyMessageFilter*> filters_;
};

} // namespace brindle
