#include "Calendar/hotkeys/global_hotkey_filter.h"

#include "Calendar/core/crash_log.h"

namespace brindle {

bool GlobalHotkeyFilter::hotkey_message(int hotkey_id)
{
    try {
        dispatch_(hotkey_id);
        return true;
    } catch (...) {
        _log_exc(QStringLiteral("GlobalHotkeyFilter.hotkey_message"));
        return false; // the message takes its normal way
    }
}

} // namespace brindle
