#pragma once
// The window functions the window lock calls, on native window handles at
// full width. The Linux form acts on the program's own windows through Qt's
// window flags and states (the extended-style bits map onto the flags that
// mean the same); windows of other programs are out of reach and give the
// neutral values (0, false, no rectangle).
#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>

namespace brindle {

using NativeHandle = std::uintptr_t;

class WindowOps {
public:
    // Indices and bits of the extended style the lock uses.
    static constexpr int GWL_EXSTYLE = -20;
    static constexpr std::intptr_t WS_EX_TOPMOST = 0x00000008;
    static constexpr std::intptr_t WS_EX_TOOLWINDOW = 0x00000080;
    static constexpr std::intptr_t WS_EX_APPWINDOW = 0x00040000;
    static constexpr std::intptr_t WS_EX_NOACTIVATE = 0x08000000;
    // Show commands.
    static constexpr int SW_HIDE = 0;
    static constexpr int SW_SHOWNORMAL = 1;
    static constexpr int SW_SHOWMINIMIZED = 2;
    static constexpr int SW_SHOWNOACTIVATE = 4;
    static constexpr int SW_SHOW = 5;
    static constexpr int SW_MINIMIZE = 6;
    static constexpr int SW_RESTORE = 9;
    // Z-order targets of set_window_pos and its flags.
    static constexpr NativeHandle HWND_TOP = 0;
    static constexpr NativeHandle HWND_BOTTOM = 1;
    static constexpr NativeHandle HWND_TOPMOST = NativeHandle(-1);
    static constexpr NativeHandle HWND_NOTOPMOST = NativeHandle(-2);
    static constexpr unsigned SWP_NOSIZE = 0x0001;
    static constexpr unsigned SWP_NOMOVE = 0x0002;
    static constexpr unsigned SWP_NOZORDER = 0x0004;
    static constexpr unsigned SWP_NOACTIVATE = 0x0010;
    static constexpr unsigned SWP_SHOWWINDOW = 0x0040;
    static constexpr unsigned SWP_HIDEWINDOW = 0x0080;
    // Relations of get_window.
    static constexpr unsigned GW_HWNDNEXT = 2;
    static constexpr unsigned GW_OWNER = 4;
    static constexpr unsigned GW_CHILD = 5;

    virtual ~WindowOps() = default;

    virtual std::intptr_t GetWindowLongPtrW(NativeHandle hwnd, int index) = 0;
    // Returns the previous value.
    virtual std::intptr_t SetWindowLongPtrW(NativeHandle hwnd, int index, std::intptr_t value) = 0;
    virtual bool SetWindowPos(NativeHandle hwnd, NativeHandle insert_after, int x, int y, int cx, int cy,
                              unsigned flags) = 0;
    virtual bool ShowWindow(NativeHandle hwnd, int cmd) = 0;
    virtual bool IsIconic(NativeHandle hwnd) = 0;
    virtual bool IsWindowVisible(NativeHandle hwnd) = 0;
    // Returns the previous parent.
    virtual NativeHandle SetParent(NativeHandle hwnd, NativeHandle new_parent) = 0;
    virtual NativeHandle GetParent(NativeHandle hwnd) = 0;
    virtual NativeHandle FindWindowW(const QString& class_name, const QString& window_name) = 0;
    virtual std::optional<QRect> GetWindowRect(NativeHandle hwnd) = 0;
    virtual QString GetClassNameW(NativeHandle hwnd) = 0;
    virtual NativeHandle GetForegroundWindow() = 0;
    virtual NativeHandle GetShellWindow() = 0;
    virtual NativeHandle GetDesktopWindow() = 0;
    virtual NativeHandle GetWindow(NativeHandle hwnd, unsigned relation) = 0;
};

// The process-wide instance for the program's own windows.
WindowOps& _win32_user32();

} // namespace brindle
