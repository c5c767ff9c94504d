#include "Calendar/winshell/minimize_blocker.h"

#include "Calendar/core/crash_log.h"

#include <QByteArray>

namespace brindle {

MinimizeBlocker::MinimizeBlocker(std::function<std::uintptr_t()> get_hwnd) : get_hwnd_func_(std::move(get_hwnd)) { }

bool MinimizeBlocker::swallows(const QByteArray& event_type, const NativeWindowMessage* msg) const
{
    if (!active_)
        return false;
    if (event_type != "windows_generic_MSG" || !msg)
        return false;
    try {
        if (msg->message != WM_SYSCOMMAND || (msg->wParam & 0xFFF0) != SC_MINIMIZEALL)
            return false;
        return msg->hwnd != 0 && get_hwnd_func_ && msg->hwnd == get_hwnd_func_();
    } catch (...) {
        _log_exc(QStringLiteral("MinimizeBlocker.swallows"));
        return false;
    }
}

bool MinimizeBlocker::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result)
{
    // Only the Windows message type carries this record; on X11 the event
    // type is "xcb_generic_event_t" and every event passes unread.
    if (!swallows(eventType,
                  static_cast<const NativeWindowMessage*>(eventType == "windows_generic_MSG" ? message : nullptr)))
        return false;
    if (result)
        *result = 0;
    return true;
}

} // namespace brindle
