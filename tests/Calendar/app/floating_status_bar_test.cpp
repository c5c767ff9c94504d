// The update's status texts float over the window's bottom edge.
#include "Calendar/app/floating_status_bar.h"

#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace brindle {
namespace {

// A message shows the bar over the bottom edge, centred, without moving or
// shrinking the window's content; the bar follows a resize and goes when the
// message does.
TEST(FloatingStatusBar, AMessageLeavesTheLayoutAlone)
{
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("日历")));
    window.resize(600, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect content = window.centralWidget()->geometry();
    auto* bar = new FloatingStatusBar(&window);
    EXPECT_FALSE(bar->isVisible());

    bar->showMessage(QStringLiteral("未配置云端地址，跳过更新检查"), 8000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(window.centralWidget()->geometry(), content);
    EXPECT_EQ(bar->geometry().bottom(), window.height() - 1);
    EXPECT_GT(bar->width(), bar->fontMetrics().horizontalAdvance(bar->currentMessage()));
    EXPECT_NEAR(bar->geometry().center().x(), window.width() / 2, 1);
    EXPECT_TRUE(bar->testAttribute(Qt::WA_TransparentForMouseEvents));

    window.resize(700, 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->geometry().bottom(), window.height() - 1);
    EXPECT_NEAR(bar->geometry().center().x(), 350, 1);

    bar->clearMessage();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(window.centralWidget()->geometry().height(), window.height());
}

} // namespace
} // namespace brindle
