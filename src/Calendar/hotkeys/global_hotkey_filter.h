#pragma once
// Takes the system's hotkey messages off the back end and hands each id to
// the hotkey manager. Every hotkey message counts as handled, also one for an
// id the manager does not know.
#include "platform/hotkey_backend.h"

#include <functional>

namespace brindle {

class GlobalHotkeyFilter final : public HotkeyMessageFilter {
public:
    explicit GlobalHotkeyFilter(std::function<void(int)> dispatch) : dispatch_(std::move(dispatch)) { }

    bool hotkey_message(int hotkey_id) override;

private:
    std::function<void(int)> dispatch_;
};

} // namespace brindle
