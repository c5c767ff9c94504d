#include "Calendar/app/calendar_cell.h"

#include "Calendar/core/widget_style_sheet.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace brindle {
namespace {

QRgb centre_colour(CalendarCell& cell)
{
    return cell.grab().toImage().pixel(cell.width() / 2, cell.height() / 2);
}

TEST(CalendarCell, DrawnBackgroundFollowsTheSheetAndTheSize)
{
    CalendarCell cell(0, 0, {});
    cell.resize(100, 80);
    set_widget_style_sheet(&cell, QStringLiteral("QFrame { background-color: #ff0000; border: 1px solid #000000; "
                                                 "border-radius: 10px; }"));
    cell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cell));
    EXPECT_EQ(centre_colour(cell), qRgb(255, 0, 0));
    // The style no longer paints the background itself: the cell does.
    EXPECT_FALSE(cell.testAttribute(Qt::WA_StyledBackground));

    set_widget_style_sheet(&cell, QStringLiteral("QFrame { background-color: #0000ff; border: 1px solid #000000; "
                                                 "border-radius: 10px; }"));
    EXPECT_EQ(centre_colour(cell), qRgb(0, 0, 255));

    cell.resize(200, 160);
    const QImage image = cell.grab().toImage();
    EXPECT_EQ(image.pixel(150, 120), qRgb(0, 0, 255));  // no stale, smaller picture
    EXPECT_EQ(image.pixel(100, 0), qRgb(0, 0, 0));       // the border along the new top edge
}

// Cells of one grid share their drawn backgrounds by sheet, size and hover;
// a style set above the cells redraws them all.
TEST(CalendarCell, SharedBackgroundsKeepEachSheetAndFollowTheGridsStyle)
{
    QWidget grid;
    grid.resize(300, 100);
    CalendarCell red(0, 0, {}, &grid);
    CalendarCell blue(0, 1, {}, &grid);
    CalendarCell red_too(0, 2, {}, &grid);
    const QString red_sheet = QStringLiteral("QFrame { background-color: #ff0000; }");
    set_widget_style_sheet(&red, red_sheet);
    set_widget_style_sheet(&blue, QStringLiteral("QFrame { background-color: #0000ff; }"));
    set_widget_style_sheet(&red_too, red_sheet);
    for (CalendarCell* cell : {&red, &blue, &red_too})
        cell->setGeometry(cell->col() * 100, 0, 90, 90);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    EXPECT_EQ(centre_colour(red), qRgb(255, 0, 0));
    EXPECT_EQ(centre_colour(blue), qRgb(0, 0, 255));
    EXPECT_EQ(centre_colour(red_too), qRgb(255, 0, 0));

    // The grid's sheet gives every cell a green border its own sheet leaves open.
    set_widget_style_sheet(&grid, QStringLiteral("QFrame { border: 3px solid #00ff00; }"));
    for (CalendarCell* cell : {&red, &blue, &red_too}) {
        const QImage image = cell->grab().toImage();
        EXPECT_EQ(image.pixel(45, 1), qRgb(0, 255, 0)) << cell->col();
    }
    EXPECT_EQ(centre_colour(blue), qRgb(0, 0, 255));
}

} // namespace
} // namespace brindle
