#include "Calendar/winshell/qt_window_ops.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace brindle {

QWindow* QtWindowOps::find(NativeHandle hwnd)
{
    if (hwnd == 0)
        return nullptr;
    for (QWindow* window : QGuiApplication::allWindows()) {
        if (window->handle() && static_cast<NativeHandle>(window->winId()) == hwnd)
            return window;
    }
    return nullptr;
}

std::intptr_t QtWindowOps::ex_style_of(Qt::WindowFlags flags)
{
    std::intptr_t ex = 0;
    const Qt::WindowFlags type = flags & Qt::WindowType_Mask;
    if (type == Qt::Tool)
        ex |= WS_EX_TOOLWINDOW;
    else if (type == Qt::Window)
        ex |= WS_EX_APPWINDOW;
    if (flags.testFlag(Qt::WindowStaysOnTopHint))
        ex |= WS_EX_TOPMOST;
    if (flags.testFlag(Qt::WindowDoesNotAcceptFocus))
        ex |= WS_EX_NOACTIVATE;
    return ex;
}

Qt::WindowFlags QtWindowOps::flags_with_ex_style(Qt::WindowFlags flags, std::intptr_t ex)
{
    Qt::WindowFlags hints = flags & ~Qt::WindowType_Mask;
    Qt::WindowFlags type = flags & Qt::WindowType_Mask;
    if (ex & WS_EX_TOOLWINDOW)
        type = Qt::Tool;
    else if ((ex & WS_EX_APPWINDOW) || type == Qt::Tool)
        type = Qt::Window;
    hints.setFlag(Qt::WindowStaysOnTopHint, (ex & WS_EX_TOPMOST) != 0);
    hints.setFlag(Qt::WindowDoesNotAcceptFocus, (ex & WS_EX_NOACTIVATE) != 0);
    return type | hints;
}

std::intptr_t QtWindowOps::GetWindowLongPtrW(NativeHandle hwnd, int index)
{
    QWindow* window = find(hwnd);
    if (!window || index != GWL_EXSTYLE)
        return 0;
    return ex_style_of(window->flags());
}

std::intptr_t QtWindowOps::SetWindowLongPtrW(NativeHandle hwnd, int index, std::intptr_t value)
{
    QWindow* window = find(hwnd);
    if (!window || index != GWL_EXSTYLE)
        return 0;
    const std::intptr_t previous = ex_style_of(window->flags());
    const Qt::WindowFlags flags = flags_with_ex_style(window->flags(), value);
    if (flags != window->flags()) {
        // A widget keeps its own copy of the flags; change them through it.
        const bool visible = window->isVisible();
        if (QWidget* widget = QWidget::find(static_cast<WId>(hwnd))) {
            widget->setWindowFlags(flags);
            if (visible)
                widget->show();
        } else {
            window->setFlags(flags);
        }
    }
    return previous;
}

bool QtWindowOps::SetWindowPos(NativeHandle hwnd, NativeHandle insert_after, int x, int y, int cx, int cy,
                               unsigned flags)
{
    QWindow* window = find(hwnd);
    if (!window)
        return false;
    if (!(flags & SWP_NOMOVE))
        window->setFramePosition(QPoint(x, y));
    if (!(flags & SWP_NOSIZE))
        window->resize(cx, cy);
    if (!(flags & SWP_NOZORDER)) {
        if (insert_after == HWND_TOPMOST || insert_after == HWND_NOTOPMOST) {
            const bool top = insert_after == HWND_TOPMOST;
            if (window->flags().testFlag(Qt::WindowStaysOnTopHint) != top)
                SetWindowLongPtrW(hwnd, GWL_EXSTYLE,
                                  top ? (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) | WS_EX_TOPMOST)
                                      : (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & ~WS_EX_TOPMOST));
        } else if (insert_after == HWND_BOTTOM) {
            window->lower();
        } else if (insert_after == HWND_TOP) {
            window->raise();
        }
    }
    if (flags & SWP_SHOWWINDOW)
        window->setVisible(true);
    if (flags & SWP_HIDEWINDOW)
        window->setVisible(false);
    return true;
}

bool QtWindowOps::ShowWindow(NativeHandle hwnd, int cmd)
{
    QWindow* window = find(hwnd);
    if (!window)
        return false;
    const bool was_visible = window->isVisible();
    switch (cmd) {
    case SW_HIDE:
        window->hide();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        window->showMinimized();
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        window->showNormal();
        break;
    case SW_SHOWNOACTIVATE:
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
        window->setVisible(true);
        break;
    default:
        window->setVisible(true);
        break;
    }
    return was_visible;
}

bool QtWindowOps::IsIconic(NativeHandle hwnd)
{
    QWindow* window = find(hwnd);
    return window && window->windowStates().testFlag(Qt::WindowMinimized);
}

bool QtWindowOps::IsWindowVisible(NativeHandle hwnd)
{
    QWindow* window = find(hwnd);
    return window && window->isVisible();
}

NativeHandle QtWindowOps::SetParent(NativeHandle hwnd, NativeHandle new_parent)
{
    QWindow* window = find(hwnd);
    if (!window)
        return 0;
    const NativeHandle previous = GetParent(hwnd);
    QWindow* parent = new_parent ? find(new_parent) : nullptr;
    if (new_parent && !parent)
        return 0; // windows of other programs are out of reach
    window->setParent(parent);
    return previous;
}

NativeHandle QtWindowOps::GetParent(NativeHandle hwnd)
{
    QWindow* window = find(hwnd);
    QWindow* parent = window ? window->parent(QWindow::IncludeTransients) : nullptr;
    return parent && parent->handle() ? static_cast<NativeHandle>(parent->winId()) : 0;
}

NativeHandle QtWindowOps::FindWindowW(const QString& class_name, const QString& window_name)
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!window->handle())
            continue;
        const NativeHandle hwnd = static_cast<NativeHandle>(window->winId());
        if (!class_name.isEmpty() && GetClassNameW(hwnd) != class_name)
            continue;
        if (!window_name.isEmpty() && window->title() != window_name)
            continue;
        return hwnd;
    }
    return 0;
}

std::optional<QRect> QtWindowOps::GetWindowRect(NativeHandle hwnd)
{
    QWindow* window = find(hwnd);
    if (!window)
        return std::nullopt;
    const QRect frame = window->frameGeometry();
    const qreal ratio = window->devicePixelRatio();
    return QRect(QPoint(qRound(frame.x() * ratio), qRound(frame.y() * ratio)),
                 QSize(qRound(frame.width() * ratio), qRound(frame.height() * ratio)));
}

QString QtWindowOps::GetClassNameW(NativeHandle hwnd)
{
    QWindow* window = find(hwnd);
    if (!window)
        return QString();
    if (QWidget* widget = QWidget::find(static_cast<WId>(hwnd)))
        return QString::fromLatin1(widget->metaObject()->className());
    return QString::fromLatin1(window->metaObject()->className());
}

NativeHandle QtWindowOps::GetForegroundWindow()
{
    QWindow* focus = QGuiApplication::focusWindow();
    return focus && focus->handle() ? static_cast<NativeHandle>(focus->winId()) : 0;
}

NativeHandle QtWindowOps::GetShellWindow()
{
    return 0; // the desktop belongs to another program
}

NativeHandle QtWindowOps::GetDesktopWindow()
{
    return 0;
}

NativeHandle QtWindowOps::GetWindow(NativeHandle hwnd, unsigned relation)
{
    QWindow* window = find(hwnd);
    if (!window)
        return 0;
    if (relation == GW_OWNER) {
        QWindow* owner = window->transientParent();
        return owner && owner->handle() ? static_cast<NativeHandle>(owner->winId()) : 0;
    }
    const QWindowList windows = QGuiApplication::topLevelWindows();
    if (relation == GW_HWNDNEXT) {
        const qsizetype at = windows.indexOf(window);
        for (qsizetype i = at + 1; at >= 0 && i < windows.size(); ++i)
            if (windows[i]->handle())
                return static_cast<NativeHandle>(windows[i]->winId());
        return 0;
    }
    if (relation == GW_CHILD) {
        for (QObject* child : window->children())
            if (auto* w = qobject_cast<QWindow*>(child); w && w->handle())
                return static_cast<NativeHandle>(w->winId());
    }
    return 0;
}

WindowOps& _win32_user32()
{
    static QtWindowOps ops;
    return ops;
}

} // namespace brindle
