#include "Calendar/app/window_lock_ops.h"

#include "Calendar/winshell/window_ops.h"

#include <QTest>
#include <QWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace brindle {
namespace {

using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;

class MockWindowOps : public WindowOps {
public:
    MOCK_METHOD(std::intptr_t, GetWindowLongPtrW, (NativeHandle, int), (override));
    MOCK_METHOD(std::intptr_t, SetWindowLongPtrW, (NativeHandle, int, std::intptr_t), (override));
    MOCK_METHOD(bool, SetWindowPos, (NativeHandle, NativeHandle, int, int, int, int, unsigned), (override));
    MOCK_METHOD(bool, ShowWindow, (NativeHandle, int), (override));
    MOCK_METHOD(bool, IsIconic, (NativeHandle), (override));
    MOCK_METHOD(bool, IsWindowVisible, (NativeHandle), (override));
    MOCK_METHOD(NativeHandle, SetParent, (NativeHandle, NativeHandle), (override));
    MOCK_METHOD(NativeHandle, GetParent, (NativeHandle), (override));
    MOCK_METHOD(NativeHandle, FindWindowW, (const QString&, const QString&), (override));
    MOCK_METHOD(std::optional<QRect>, GetWindowRect, (NativeHandle), (override));
    MOCK_METHOD(QString, GetClassNameW, (NativeHandle), (override));
    MOCK_METHOD(NativeHandle, GetForegroundWindow, (), (override));
    MOCK_METHOD(NativeHandle, GetShellWindow, (), (override));
    MOCK_METHOD(NativeHandle, GetDesktopWindow, (), (override));
    MOCK_METHOD(NativeHandle, GetWindow, (NativeHandle, unsigned), (override));
};

TEST(WindowLockOps, LockedFormKeepsTheTaskbarEntryAndInputAndOtherBits)
{
    QWidget window;
    window.winId();
    const NativeHandle h = window.winId();
    NiceMock<MockWindowOps> ops;
    auto lock = make_window_lock_ops(&window, ops);
    ASSERT_EQ(lock->handle(), h);

    const std::intptr_t tool_no_focus_topmost =
        WindowOps::WS_EX_TOOLWINDOW | WindowOps::WS_EX_NOACTIVATE | WindowOps::WS_EX_TOPMOST;
    EXPECT_CALL(ops, GetWindowLongPtrW(h, WindowOps::GWL_EXSTYLE)).WillOnce(Return(tool_no_focus_topmost));
    EXPECT_CALL(ops,
                SetWindowLongPtrW(h, WindowOps::GWL_EXSTYLE, WindowOps::WS_EX_APPWINDOW | WindowOps::WS_EX_TOPMOST));
    EXPECT_TRUE(lock->ensure_locked_form());

    // Already in form: nothing is written, so the window is not re-created.
    EXPECT_CALL(ops, GetWindowLongPtrW(h, WindowOps::GWL_EXSTYLE)).WillOnce(Return(WindowOps::WS_EX_APPWINDOW));
    EXPECT_CALL(ops, SetWindowLongPtrW(_, _, _)).Times(0);
    EXPECT_FALSE(lock->ensure_locked_form());
}

TEST(WindowLockOps, ParentIsRemovedAndMinimiseCountsOnlyWhenTheWindowIsMinimised)
{
    QWidget window;
    const NativeHandle h = window.winId();
    NiceMock<MockWindowOps> ops;
    auto lock = make_window_lock_ops(&window, ops);

    EXPECT_CALL(ops, GetParent(h)).WillOnce(Return(NativeHandle(77))).WillOnce(Return(NativeHandle(0)));
    EXPECT_CALL(ops, SetParent(h, NativeHandle(0))).Times(1);
    EXPECT_TRUE(lock->detach_from_parent());
    EXPECT_FALSE(lock->detach_from_parent());

    EXPECT_CALL(ops, ShowWindow(h, WindowOps::SW_MINIMIZE)).Times(2);
    EXPECT_CALL(ops, IsIconic(h)).WillOnce(Return(true)).WillOnce(Return(false));
    EXPECT_TRUE(lock->minimize());
    EXPECT_FALSE(lock->minimize()); // ignored by the window system: the caller minimises itself

    EXPECT_CALL(ops, ShowWindow(h, WindowOps::SW_SHOWNOACTIVATE));
    lock->show_no_activate();
}

TEST(WindowLockOps, RealWindowFunctionsTurnAToolWindowIntoAnOrdinaryFocusableOne)
{
    QWidget window(nullptr, Qt::Tool | Qt::WindowDoesNotAcceptFocus | Qt::FramelessWindowHint);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto lock = make_window_lock_ops(&window, _win32_user32());
    EXPECT_TRUE(lock->ensure_locked_form());
    EXPECT_EQ(window.windowType(), Qt::Window);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(lock->ensure_locked_form());
    EXPECT_FALSE(lock->detach_from_parent());

    QWidget unshown;
    EXPECT_EQ(make_window_lock_ops(&unshown, _win32_user32())->handle(), 0u);
}

} // namespace
} // namespace brindle
