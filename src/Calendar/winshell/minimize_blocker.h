#pragma once
// Keeps the main window from being hidden by the desktop's minimise-all
// command while switched on. Installed for the life of the process and off
// from construction: nothing in the program switches it on yet (the window
// lock does not). On X11 no such message exists, so only the decision itself
// matters there.
#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>

namespace brindle {

// The fields of a native window message the filter reads.
struct NativeWindowMessage {
    std::uintptr_t hwnd = 0;
    unsigned int message = 0;
    std::uintptr_t wParam = 0;
};

class MinimizeBlocker : public QAbstractNativeEventFilter {
public:
    static constexpr unsigned int WM_SYSCOMMAND = 0x0112;
    static constexpr std::uintptr_t SC_MINIMIZEALL = 0xF170;

    // `get_hwnd` returns the native handle of the window to protect.
    explicit MinimizeBlocker(std::function<std::uintptr_t()> get_hwnd);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // The decision for one message of type `event_type`; `msg` may be none.
    bool swallows(const QByteArray& event_type, const NativeWindowMessage* msg) const;

    void set_active(bool on) { active_ = on; }

private:
    bool active_ = false;
    std::function<std::uintptr_t()> get_hwnd_func_;
};

} // namespace brindle
