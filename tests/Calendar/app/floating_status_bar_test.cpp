// The update's status texts float over the window's bottom edge.
#include "Calendar/app/floating_status_bar.h"

#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <QVBoxLayout>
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

// While the line it must keep clear of shows (the holiday refresh's failure
// line in the status strip), the bar floats just above it, and back on the
// bottom edge once the line goes.
TEST(FloatingStatusBar, KeepsClearOfTheLineItMustNotHide)
{
    QMainWindow window;
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->addStretch(1);
    auto* line = new QLabel(QStringLiteral("节假日更新失败：未能连接任何节假日数据源"));
    layout->addWidget(line);
    window.setCentralWidget(content);
    window.resize(600, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* bar = new FloatingStatusBar(&window);
    bar->keep_clear_of(line);
    bar->showMessage(QStringLiteral("自动更新：检查失败，6 小时后再试"), 8000);
    QCoreApplication::processEvents();
    const QRect seen(line->mapTo(&window, QPoint(0, 0)), line->size());
    EXPECT_FALSE(bar->geometry().intersects(seen));
    EXPECT_EQ(bar->geometry().bottom(), seen.top() - 1);

    line->hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->geometry().bottom(), window.height() - 1);
    line->show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->geometry().intersects(QRect(line->mapTo(&window, QPoint(0, 0)), line->size())));
}

} // namespace
} // namespace brindle
