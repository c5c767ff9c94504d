#pragma once
// WindowOps over the program's own top-level windows, found by their native
// handle among Qt's windows.
#include "Calendar/winshell/window_ops.h"

class QWindow;

namespace brindle {

class QtWindowOps final : public WindowOps {
public:
    std::intptr_t GetWindowLongPtrW(NativeHandle hwnd, int index) override;
    std::intptr_t SetWindowLongPtrW(NativeHandle hwnd, int index, std::intptr_t value) override;
    bool SetWindowPos(NativeHandle hwnd, NativeHandle insert_after, int x, int y, int cx, int cy,
                      unsigned flags) override;
    bool ShowWindow(NativeHandle hwnd, int cmd) override;
    bool IsIconic(NativeHandle hwnd) override;
    bool IsWindowVisible(NativeHandle hwnd) override;
    NativeHandle SetParent(NativeHandle hwnd, NativeHandle new_parent) override;
    NativeHandle GetParent(NativeHandle hwnd) override;
    NativeHandle FindWindowW(const QString& class_name, const QString& window_name) override;
    std::optional<QRect> GetWindowRect(NativeHandle hwnd) override;
    QString GetClassNameW(NativeHandle hwnd) override;
    NativeHandle GetForegroundWindow() override;
    NativeHandle GetShellWindow() override;
    NativeHandle GetDesktopWindow() override;
    NativeHandle GetWindow(NativeHandle hwnd, unsigned relation) override;

    // The extended-style bits that describe `flags`, and back.
    static std::intptr_t ex_style_of(Qt::WindowFlags flags);
    static Qt::WindowFlags flags_with_ex_style(Qt::WindowFlags flags, std::intptr_t ex_style);

private:
    static QWindow* find(NativeHandle hwnd);
};

} // namespace brindle
