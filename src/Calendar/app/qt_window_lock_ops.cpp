// The window lock's native operations on Linux, through Qt's window flags
// and states (the X11 window hints follow them).
#include "Calendar/app/window_lock_ops.h"

#include <QPointer>
#include <QWidget>

namespace brindle {

namespace {

class QtWindowLockOps final : public WindowLockOps {
public:
    explicit QtWindowLockOps(QWidget* window) : window_(window) {}

    unsigned long long handle() override
    {
        if (!window_ || !window_->testAttribute(Qt::WA_WState_Created))
            return 0;
        return static_cast<unsigned long long>(window_->winId());
    }

    bool ensure_locked_form() override
    {
        const Qt::WindowFlags flags = window_->windowFlags();
        Qt::WindowFlags wanted = flags & ~Qt::WindowDoesNotAcceptFocus;
        if ((wanted & Qt::WindowType_Mask) == Qt::Tool)
            wanted = (wanted & ~Qt::WindowType_Mask) | Qt::Window;
        if (wanted == flags)
            return false;
        const bool visible = window_->isVisible();
        window_->setWindowFlags(wanted);  // re-creating the native window hides it
        if (visible)
            window_->show();
        return true;
    }

    bool detach_from_parent() override
    {
        if (!window_->parentWidget())
            return false;
        const bool visible = window_->isVisible();
        window_->setParent(nullptr, window_->windowFlags());
        if (visible)
            window_->show();
        return true;
    }

    bool is_minimized() override { return window_->isMinimized(); }

    void show_no_activate() override
    {
        const bool had = window_->testAttribute(Qt::WA_ShowWithoutActivating);
        window_->setAttribute(Qt::WA_ShowWithoutActivating, true);
        window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
        window_->show();
        window_->setAttribute(Qt::WA_ShowWithoutActivating, had);
    }

    bool minimize() override
    {
        window_->showMinimized();
        return true;
    }

    void enable_input() override { window_->setEnabled(true); }

private:
    QPointer<QWidget> window_;
};

} // namespace

std::unique_ptr<WindowLockOps> make_qt_window_lock_ops(QWidget* window)
{
    return std::make_unique<QtWindowLockOps>(window);
}

} // namespace brindle
