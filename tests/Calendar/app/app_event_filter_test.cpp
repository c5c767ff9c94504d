// The application event filter: tooltips of widgets and item-view cells in
// the tip window, hiding it on leave and press, placement on the pointer's
// screen, and the routes to the quote table and the file-management grid.
#include "Calendar/app/app_event_filter.h"
#include "Calendar/app/tip_window.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>

namespace brindle {
namespace {

bool send_tooltip(AppEventFilter& filter, QObject* target, const QPoint& pos)
{
    QHelpEvent help(QEvent::ToolTip, pos, pos);
    return filter.eventFilter(target, &help);
}

TEST(AppEventFilter, WidgetAndCellTooltipsShowInTheTipWindowAsPlainText)
{
    AppEventFilter filter;
    QPushButton plain;
    EXPECT_FALSE(send_tooltip(filter, &plain, QPoint(1, 1)));
    EXPECT_EQ(filter.tip(), nullptr);

    QPushButton button;
    button.setToolTip(QStringLiteral("<b>not bold</b>"));
    EXPECT_TRUE(send_tooltip(filter, &button, QPoint(1, 1)));
    ASSERT_NE(filter.tip(), nullptr);
    EXPECT_TRUE(filter.tip()->isVisible());
    EXPECT_EQ(filter.tip()->textFormat(), Qt::PlainText);
    EXPECT_EQ(filter.tip()->text(), QStringLiteral("<b>not bold</b>"));

    QStandardItemModel model(3, 1);
    model.setData(model.index(1, 0), QStringLiteral("/data/row-one.txt"), Qt::ToolTipRole);
    QTableView view;
    view.setModel(&model);
    view.resize(300, 200);
    view.show();
    const QPoint cell = view.visualRect(model.index(1, 0)).center();
    EXPECT_TRUE(send_tooltip(filter, view.viewport(), cell));
    EXPECT_EQ(filter.tip()->text(), QStringLiteral("/data/row-one.txt"));
    // A cell without a tip leaves the shown one alone.
    EXPECT_FALSE(send_tooltip(filter, view.viewport(), view.visualRect(model.index(0, 0)).center()));
    EXPECT_TRUE(filter.tip()->isVisible());

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    EXPECT_FALSE(filter.eventFilter(&plain, &press));
    EXPECT_FALSE(filter.tip()->isVisible());
}

TEST(AppEventFilter, AnItemViewMoreThanEightParentsUpIsNotFound)
{
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), QStringLiteral("tip"), Qt::ToolTipRole);
    QTableView view;
    view.setModel(&model);
    view.resize(200, 100);
    const QPoint cell = view.visualRect(model.index(0, 0)).center();
    QObject* node = view.viewport(); // one step up is the view
    for (int depth = 1; depth <= 9; ++depth) {
        const QString found = AppEventFilter::_tooltip_for(node, cell);
        EXPECT_EQ(found, depth <= 8 ? QStringLiteral("tip") : QString()) << depth;
        auto* child = new QObject(node);
        node = child;
    }
}

TEST(TipWindow, PlacementKeepsTheTipOnTheScreen)
{
    const QRect screen(1920, 0, 1280, 1024); // a second screen right of the first
    const QSize tip(200, 40);
    struct Case {
        QPoint pointer;
        QPoint at;
    } cases[] = {
        {{2000, 100}, {2012, 112}},
        {{3190, 100}, {screen.right() - 200, 112}},
        {{2000, 1000}, {2012, 1000 - 40 - 12}},
        {{1925, 5}, {1937, 17}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TipWindow::_tip_position(c.pointer, tip, screen), c.at) << c.pointer.x() << "," << c.pointer.y();
    // Never left of or above the screen's corner.
    EXPECT_EQ(TipWindow::_tip_position({1930, 5}, QSize(2000, 40), screen).x(), 1920);
    EXPECT_EQ(TipWindow::_tip_position({2000, 20}, QSize(100, 2000), screen).y(), 0);
}

TEST(AppEventFilter, FileGridResizesReachTheirPageAndLeavesHideTheTip)
{
    AppEventFilter filter;
    QWidget grid;
    QWidget other;
    int grid_resizes = 0;
    filter.set_routes({.fm_grid = [&]() -> QObject* { return &grid; }, .fm_grid_resized = [&] { ++grid_resizes; }});

    QResizeEvent resize(QSize(10, 10), QSize(5, 5));
    EXPECT_FALSE(filter.eventFilter(&grid, &resize));
    EXPECT_FALSE(filter.eventFilter(&other, &resize));
    EXPECT_EQ(grid_resizes, 1);

    QPushButton tipped;
    tipped.setToolTip(QStringLiteral("x"));
    send_tooltip(filter, &tipped, QPoint(1, 1));
    EXPECT_TRUE(filter.tip()->isVisible());
    QEvent leave(QEvent::Leave);
    EXPECT_FALSE(filter.eventFilter(&other, &leave));
    EXPECT_FALSE(filter.tip()->isVisible());
}

} // namespace
} // namespace brindle
