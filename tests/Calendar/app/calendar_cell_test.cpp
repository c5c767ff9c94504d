#include "Calendar/app/calendar_cell.h"

#include "Calendar/app/grid_render_settings.h"
#include "Calendar/core/widget_style_sheet.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QStyleOption>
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

// One sheet on the grid styles all cells: today's cell (and only it) takes
// today's look, also when today moves to another cell of the same size and
// after the grid's own part of the sheet is set again.
TEST(CalendarCell, TodaysLookComesFromTheGridsSheetAndMovesWithTheFlag)
{
    GridRenderSettings look;
    look.calendar_bg = QColor(255, 255, 255);
    look.today_bg = QColor(255, 235, 59);
    look.grid_color = QColor(0, 0, 0);
    look.border_text = QStringLiteral("border: 1px solid #000000; border-radius: 10px;");
    // The offscreen pointer rests on the first cell.
    look.hover_color = QStringLiteral("rgba(255, 255, 255, 255)");
    QWidget grid;
    grid.resize(300, 100);
    CalendarCell days[] = {{0, 0, {}, &grid}, {0, 1, {}, &grid}, {0, 2, {}, &grid}};
    for (CalendarCell& cell : days)
        cell.setGeometry(cell.col() * 100, 0, 90, 90);
    set_widget_style_sheet_parts(&grid, {{"base", QStringLiteral("background-color: transparent;")},
                                         {"cells", look.cells_sheet()}});
    days[1].set_today(true);
    auto* mark = new QLabel(&days[1]);
    mark->setGeometry(60, 5, 24, 24);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const QRgb white = qRgb(255, 255, 255);
    const QRgb yellow = qRgb(255, 235, 59);
    EXPECT_EQ(centre_colour(days[0]), white);
    EXPECT_EQ(centre_colour(days[1]), yellow);
    EXPECT_EQ(centre_colour(days[2]), white);
    // The mark takes the rules of the cell that holds it, as it did from the cell's own sheet.
    EXPECT_EQ(mark->grab().toImage().pixel(12, 12), yellow);

    days[1].set_today(false);
    days[2].set_today(true);
    set_widget_style_sheet_part(&grid, "base", QStringLiteral("background-color: transparent;"));
    EXPECT_EQ(centre_colour(days[1]), white);
    EXPECT_EQ(centre_colour(days[2]), yellow);
    EXPECT_EQ(mark->grab().toImage().pixel(12, 12), white);

    // A new look restyles the shown cells.
    look.today_bg = QColor(0, 128, 0);
    set_widget_style_sheet_part(&grid, "cells", look.cells_sheet());
    EXPECT_EQ(centre_colour(days[2]), qRgb(0, 128, 0));
    EXPECT_EQ(centre_colour(days[0]), white);
}

// The styled frame a cell replaces, with its frame drawing reachable.
struct StyledFrame : QFrame {
    using QFrame::drawFrame;
};

// The background drawn from one picture per look leaves the pixels that
// drawing the style's full-size picture leaves, for every size and look:
// the day and today sheets, a thick border, no border, a translucent fill;
// cells too small for the patch keep a picture of their own size. The texts
// over it, copied where the ground is flat, land as drawn ones would.
TEST(CalendarCell, PatchedBackgroundMatchesTheFullSizePicture)
{
    const QString hover = QStringLiteral(" QFrame:hover { background-color: rgba(255, 235, 59, 120); }");
    const QString sheets[] = {
        QStringLiteral("QFrame { background-color: rgba(255, 255, 255, 255); border: 1px solid #cccccc; "
                       "border-radius: 10px; }") + hover,
        QStringLiteral("QFrame { background-color: rgba(255, 235, 59, 255); border: 1px solid #cccccc; "
                       "border-radius: 10px; }") + hover,
        QStringLiteral("QFrame { background-color: rgba(250, 250, 250, 200); border: 3px solid #4080c0; "
                       "border-radius: 10px; }"),
        QStringLiteral("QFrame { background-color: rgba(255, 255, 255, 255); border: none; border-radius: 10px; }"),
    };
    // Cells smaller and larger than the picture along either side, and too small for a patch.
    const QSize sizes[] = {QSize(151, 133), QSize(97, 203), QSize(60, 45), QSize(31, 31), QSize(400, 260),
                           QSize(380, 90),  QSize(90, 250), QSize(20, 90)};
    const auto ground = [](QSize size) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(qRgba(40, 80, 120, 160));
        return image;
    };
    // Texts over the patched ground: near the corners, and a line wider than most cells.
    const QFont font(QStringLiteral("幼圆"), 10);
    const DayCellText text({QStringLiteral("17"), font, Qt::black}, {QStringLiteral("初九"), font, Qt::black},
                           {{QStringLiteral("1.每周例会10"), font, Qt::red},
                            {QStringLiteral("2.一个很长很长很长很长的任务名称"), font, Qt::blue}});
    for (const QString& sheet : sheets) {
        CalendarCell cell(0, 0, {});
        cell.set_text(text);
        StyledFrame styled;
        set_widget_style_sheet(&cell, sheet);
        set_widget_style_sheet(&styled, sheet);
        for (const QSize size : sizes) {
            SCOPED_TRACE(sheet.toStdString() + " at " + std::to_string(size.width()) + "x" +
                         std::to_string(size.height()));
            cell.resize(size);
            styled.resize(size);
            QImage patched = ground(size);
            cell.render(&patched, QPoint(), QRegion(), QWidget::RenderFlags());

            QImage picture(size, QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::transparent);
            {
                QPainter p(&picture);
                QStyleOption option;
                option.initFrom(&styled);
                styled.style()->drawPrimitive(QStyle::PE_Widget, &option, &p, &styled);
                styled.drawFrame(&p);
            }
            QImage full = ground(size);
            {
                QPainter p(&full);
                p.drawImage(0, 0, picture);
                p.setClipRect(QRect(QPoint(0, 0), size));
                text.paint(p, styled.contentsRect());
            }
            EXPECT_EQ(patched, full);
        }
    }
}

} // namespace
} // namespace brindle
