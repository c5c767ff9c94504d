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

} // namespace
} // namespace brindle
