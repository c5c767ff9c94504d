#pragma once
// What the window lock does to the native window, behind one small interface
// so that the lock logic is tested without a window system. The locked form:
// an ordinary top-level window that keeps its taskbar entry and keyboard
// input (no tool-window or no-focus flag, no parent window).
#include <memory>

class QWidget;

namespace brindle {

class WindowOps;

class WindowLockOps {
public:
    virtual ~WindowLockOps() = default;
    // The native handle, 0 when the window has none.
    virtual unsigned long long handle() = 0;
    // Brings the window into the locked form; true when anything changed.
    virtual bool ensure_locked_form() = 0;
    // True when the window had a parent window that was removed.
    virtual bool detach_from_parent() = 0;
    virtual bool is_minimized() = 0;
    // Shows a minimised window again without taking the focus.
    virtual void show_no_activate() = 0;
    // Minimises keeping the taskbar entry; false when it could not.
    virtual bool minimize() = 0;
    virtual void enable_input() = 0;
};

// The lock's operations on `window` through the native window functions
// `ops` (the extended style, parent and show state of the window's handle).
std::unique_ptr<WindowLockOps> make_window_lock_ops(QWidget* window, WindowOps& ops);

} // namespace brindle
