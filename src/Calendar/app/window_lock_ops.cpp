// The window lock's operations through the native window functions.
#include "Calendar/app/window_lock_ops.h"

#include "Calendar/winshell/window_ops.h"

#include <QPointer>
#include <QWidget>

namespace brindle {

namespace {

class NativeWindowLockOps final : public WindowLockOps {
public:
    NativeWindowLockOps(QWidget* window, WindowOps& ops) : window_(window), ops_(ops) { }

    unsigned long long handle() override
    {
        if (!window_ || !window_->testAttribute(Qt::WA_WState_Created))
            return 0;
        return static_cast<unsigned long long>(window_->winId());
    }

    bool ensure_locked_form() override
    {
        const NativeHandle h = native();
        const std::intptr_t ex = ops_.GetWindowLongPtrW(h, WindowOps::GWL_EXSTYLE);
        const std::intptr_t wanted =
            (ex | WindowOps::WS_EX_APPWINDOW) & ~(WindowOps::WS_EX_TOOLWINDOW | WindowOps::WS_EX_NOACTIVATE);
        if (wanted == ex)
            return false;
        ops_.SetWindowLongPtrW(h, WindowOps::GWL_EXSTYLE, wanted);
        return true;
    }

    bool detach_from_parent() override
    {
        const NativeHandle h = native();
        if (ops_.GetParent(h) == 0)
            return false;
        ops_.SetParent(h, 0);
        return true;
    }

    bool is_minimized() override { return ops_.IsIconic(native()); }

    void show_no_activate() override { ops_.ShowWindow(native(), WindowOps::SW_SHOWNOACTIVATE); }

    // Minimised is what counts: a window system that ignores the request
    // lets the caller fall back to its own minimise.
    bool minimize() override
    {
        const NativeHandle h = native();
        ops_.ShowWindow(h, WindowOps::SW_MINIMIZE);
        return ops_.IsIconic(h);
    }

    void enable_input() override
    {
        if (window_)
            window_->setEnabled(true);
    }

private:
    NativeHandle native() { return static_cast<NativeHandle>(handle()); }

    QPointer<QWidget> window_;
    WindowOps& ops_;
};

} // namespace

std::unique_ptr<WindowLockOps> make_window_lock_ops(QWidget* window, WindowOps& ops)
{
    return std::make_unique<NativeWindowLockOps>(window, ops);
}

} // namespace brindle
