#include "Calendar/hotkeys/global_hotkey_filter.h"

namespace brindle {

bool GlobalHotkeyFilter::hotkey_message(int hotkey_id)
{
    try {
        _dispatch(hotkey_id);
        return true;
    } catch (...) {
        return false;  // the message takes its normal way
    }
}

} // namespace brindle
