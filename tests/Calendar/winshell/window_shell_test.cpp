#include "Calendar/winshell/minimize_blocker.h"
#include "Calendar/winshell/qt_window_ops.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace brindle;

namespace {

TEST(MinimizeBlockerTest, SwallowsOnlyMinimiseAllForTheMainWindowWhileActive)
{
    constexpr std::uintptr_t main_hwnd = 0x1'2345'6789; // above 2^32
    MinimizeBlocker blocker([] { return main_hwnd; });
    const QByteArray win = "windows_generic_MSG";
    const NativeWindowMessage minimise_all{main_hwnd, 0x0112, 0xF170};

    EXPECT_FALSE(blocker.swallows(win, &minimise_all)); // off at construction
    blocker.set_active(true);

    struct Case {
        QByteArray type;
        NativeWindowMessage msg;
        bool swallowed;
    };
    const Case cases[] = {
        {win, minimise_all, true},
        {win, {main_hwnd, 0x0112, 0xF173}, true}, // low four bits ignored
        {win, {main_hwnd + 1, 0x0112, 0xF170}, false},
        {win, {main_hwnd, 0x0112, 0xF020}, false}, // single-window minimise
        {win, {main_hwnd, 0x0111, 0xF170}, false},
        {win, {0, 0x0112, 0xF170}, false},
        {"xcb_generic_event_t", minimise_all, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(blocker.swallows(c.type, &c.msg), c.swallowed) << c.type.constData() << " " << c.msg.wParam;
    EXPECT_FALSE(blocker.swallows(win, nullptr));

    qintptr result = 7;
    EXPECT_TRUE(blocker.nativeEventFilter(win, const_cast<NativeWindowMessage*>(&minimise_all), &result));
    EXPECT_EQ(result, 0);
    // Another event type is never read, even through a bogus pointer.
    EXPECT_FALSE(blocker.nativeEventFilter("xcb_generic_event_t", reinterpret_cast<void*>(1), &result));

    MinimizeBlocker throwing([]() -> std::uintptr_t { throw std::runtime_error("gone"); });
    throwing.set_active(true);
    EXPECT_FALSE(throwing.swallows(win, &minimise_all));
}

TEST(WindowOpsTest, ExtendedStyleMapsOntoWindowFlags)
{
    EXPECT_EQ(QtWindowOps::ex_style_of(Qt::Window), WindowOps::WS_EX_APPWINDOW);
    EXPECT_EQ(QtWindowOps::ex_style_of(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
              WindowOps::WS_EX_TOOLWINDOW | WindowOps::WS_EX_TOPMOST | WindowOps::WS_EX_NOACTIVATE);
    // The lock's correction: app window on, tool window and no-activate off,
    // every other bit kept.
    const Qt::WindowFlags locked = QtWindowOps::flags_with_ex_style(
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus, WindowOps::WS_EX_APPWINDOW);
    EXPECT_EQ(locked & Qt::WindowType_Mask, Qt::Window);
    EXPECT_TRUE(locked.testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(locked.testFlag(Qt::WindowDoesNotAcceptFocus));
}

TEST(WindowOpsTest, OwnWindowIsReachedByItsHandle)
{
    WindowOps& ops = _win32_user32();
    EXPECT_EQ(&ops, &_win32_user32());
    QWidget window;
    window.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    window.resize(300, 200);
    window.show();
    const NativeHandle hwnd = window.winId();

    const std::intptr_t ex = ops.GetWindowLongPtrW(hwnd, WindowOps::GWL_EXSTYLE);
    EXPECT_EQ(ex & WindowOps::WS_EX_TOOLWINDOW, WindowOps::WS_EX_TOOLWINDOW);
    const std::intptr_t fixed = (ex | WindowOps::WS_EX_APPWINDOW) & ~WindowOps::WS_EX_TOOLWINDOW;
    EXPECT_EQ(ops.SetWindowLongPtrW(hwnd, WindowOps::GWL_EXSTYLE, fixed), ex);
    const NativeHandle after = window.winId();
    EXPECT_EQ(ops.GetWindowLongPtrW(after, WindowOps::GWL_EXSTYLE) & WindowOps::WS_EX_APPWINDOW,
              WindowOps::WS_EX_APPWINDOW);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window.isVisible());

    EXPECT_TRUE(ops.IsWindowVisible(after));
    EXPECT_EQ(ops.GetParent(after), 0u);
    EXPECT_EQ(ops.SetParent(after, 0), 0u);
    ASSERT_TRUE(ops.GetWindowRect(after).has_value());
    EXPECT_EQ(ops.GetWindowRect(after)->size(), QSize(300, 200));
    EXPECT_EQ(ops.GetClassNameW(after), QStringLiteral("QWidget"));
    ops.ShowWindow(after, WindowOps::SW_HIDE);
    EXPECT_FALSE(window.isVisible());

    // Windows of other programs, or handles that name nothing: neutral values.
    constexpr NativeHandle foreign = 0xFFFF'0000'1234;
    EXPECT_EQ(ops.GetWindowLongPtrW(foreign, WindowOps::GWL_EXSTYLE), 0);
    EXPECT_FALSE(ops.ShowWindow(foreign, WindowOps::SW_SHOW));
    EXPECT_FALSE(ops.IsIconic(foreign));
    EXPECT_FALSE(ops.GetWindowRect(foreign).has_value());
    EXPECT_EQ(ops.SetParent(after, foreign), 0u);
    EXPECT_EQ(ops.FindWindowW(QStringLiteral("Progman"), QString()), 0u);
}

} // namespace
