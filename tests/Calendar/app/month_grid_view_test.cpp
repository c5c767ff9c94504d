#include "Calendar/app/month_grid_view.h"

#include "Calendar/app/grid_render_settings.h"
#include "Calendar/core/widgets/widget_style_sheet.h"

#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace brindle {
namespace {

QRgb centre_colour(MonthGridView& grid, int row, int col)
{
    return grid.grab().toImage().pixel(grid.cells()[row][col]->geometry().center());
}

GridRenderSettings plain_look()
{
    GridRenderSettings look;
    look.calendar_bg = QColor(255, 255, 255);
    look.today_bg = QColor(255, 235, 59);
    look.grid_color = QColor(0, 0, 0);
    look.border_text = QStringLiteral("border: 1px solid #000000; border-radius: 10px;");
    look.hover_color = QStringLiteral("rgba(0, 0, 255, 255)");
    return look;
}

void show_grid(MonthGridView& grid, const GridRenderSettings& look)
{
    set_widget_style_sheet_parts(
        &grid, {{"base", QStringLiteral("background-color: transparent;")}, {"cells", look.cells_sheet()}});
    grid.resize(700, 480);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
}

// One sheet on the grid styles all cells: today's cell (and only it) takes
// today's look, also when today moves and after the grid's own part of the
// sheet is set again; the mark in today's cell takes it too; the cell under
// the pointer takes the hover look.
TEST(MonthGridView, CellsTakeTodaysAndTheHoverLookFromTheGridsSheet)
{
    GridRenderSettings look = plain_look();
    MonthGridView grid({});
    show_grid(grid, look);
    const QRgb white = qRgb(255, 255, 255);
    const QRgb yellow = qRgb(255, 235, 59);
    CalendarCell* today = grid.cells()[1][2];
    today->set_today(true);
    auto* mark = new QLabel(&grid);
    mark->setFixedSize(24, 24);
    today->set_holiday_mark(mark);
    EXPECT_EQ(centre_colour(grid, 0, 0), white);
    EXPECT_EQ(centre_colour(grid, 1, 2), yellow);
    EXPECT_EQ(centre_colour(grid, 1, 3), white);
    EXPECT_EQ(mark->grab().toImage().pixel(12, 12), yellow);
    EXPECT_EQ(mark->geometry().topRight(), today->geometry().topRight() + QPoint(-5, 5));

    today->set_today(false);
    grid.cells()[1][3]->set_today(true);
    set_widget_style_sheet_part(&grid, "base", QStringLiteral("background-color: transparent;"));
    EXPECT_EQ(centre_colour(grid, 1, 2), white);
    EXPECT_EQ(centre_colour(grid, 1, 3), yellow);
    EXPECT_EQ(mark->grab().toImage().pixel(12, 12), white);

    QTest::mouseMove(&grid, grid.cells()[3][4]->geometry().center());
    EXPECT_EQ(grid.hovered_cell(), grid.cells()[3][4]);
    EXPECT_EQ(centre_colour(grid, 3, 4), qRgb(0, 0, 255));
    QTest::mouseMove(&grid, grid.cells()[4][4]->geometry().center());
    EXPECT_EQ(centre_colour(grid, 3, 4), white);
    EXPECT_EQ(centre_colour(grid, 4, 4), qRgb(0, 0, 255));

    // A new look restyles the shown cells; a larger grid gets no stale, smaller picture.
    look.today_bg = QColor(0, 128, 0);
    set_widget_style_sheet_part(&grid, "cells", look.cells_sheet());
    EXPECT_EQ(centre_colour(grid, 1, 3), qRgb(0, 128, 0));
    EXPECT_EQ(centre_colour(grid, 0, 0), white);
    grid.resize(1400, 900);
    grid.grid_layout()->activate();
    const QRect cell = grid.cells()[1][3]->geometry();
    ASSERT_GT(cell.width(), 150);
    const QImage image = grid.grab().toImage();
    EXPECT_EQ(image.pixel(cell.right() - 20, cell.bottom() - 20), qRgb(0, 128, 0));
    EXPECT_EQ(image.pixel(cell.center().x(), cell.top()), qRgb(0, 0, 0)); // the border along the new top edge
}

// Records the presses that reach it. (The tests click: a press without its
// release leaves the button held for the tests after.)
struct PressRecorder : QWidget {
    Q_DISABLE_COPY_MOVE(PressRecorder)
    PressRecorder() = default;
    int presses_ = 0;
    void mousePressEvent(QMouseEvent*) override { ++presses_; }
};

// A press on a cell, or on the mark in it, reports that cell and goes no
// further; a press between two cells reaches the widget below the grid.
TEST(MonthGridView, PressReportsTheCellUnderItAndGoesNoFurther)
{
    PressRecorder window;
    std::optional<std::pair<int, int>> pressed;
    auto* grid = new MonthGridView([&](int row, int col) { pressed = {row, col}; }, &window);
    window.resize(700, 480);
    grid->resize(700, 480);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    grid->grid_layout()->activate();

    QTest::mouseClick(grid, Qt::RightButton, {}, grid->cells()[2][5]->geometry().center());
    EXPECT_EQ(pressed, std::make_pair(2, 5));
    EXPECT_EQ(window.presses_, 0);

    auto* mark = new QLabel(QStringLiteral("休"), grid);
    mark->setFixedSize(24, 24);
    grid->cells()[4][1]->set_holiday_mark(mark);
    QTest::mouseClick(mark, Qt::LeftButton, {}, QPoint(12, 12));
    EXPECT_EQ(pressed, std::make_pair(4, 1));

    pressed.reset();
    const QRect left = grid->cells()[0][0]->geometry();
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(left.right() + 1, left.center().y()));
    EXPECT_FALSE(pressed);
    EXPECT_EQ(window.presses_, 1);
}

// The styled frame a cell is drawn as, with its frame drawing reachable.
struct StyledFrame : QFrame {
    Q_DISABLE_COPY_MOVE(StyledFrame)
    using QFrame::drawFrame;
    using QFrame::QFrame;
};

// The background drawn from one picture per look leaves the pixels that
// drawing the style's full-size picture leaves, for every size and look:
// the day and today sheets, a thick border, no border, a translucent fill;
// cells too small for the patch keep a picture of their own size. The texts
// over it, copied where the ground is flat, land as drawn ones would.
TEST(MonthGridView, PatchedBackgroundMatchesTheFullSizePicture)
{
    const QString hover = QStringLiteral(" QFrame:hover { background-color: rgba(255, 235, 59, 120); }");
    const QString sheets[] = {
        QStringLiteral("QFrame { background-color: rgba(255, 255, 255, 255); border: 1px solid #cccccc; "
                       "border-radius: 10px; }")
            + hover,
        QStringLiteral("QFrame { background-color: rgba(255, 235, 59, 255); border: 1px solid #cccccc; "
                       "border-radius: 10px; }")
            + hover,
        QStringLiteral("QFrame { background-color: rgba(250, 250, 250, 200); border: 3px solid #4080c0; "
                       "border-radius: 10px; }"),
        QStringLiteral("QFrame { background-color: rgba(255, 255, 255, 255); border: none; border-radius: 10px; }"),
    };
    // Cells smaller and larger than the picture along either side, and too small for a patch.
    const QSize sizes[] = {QSize(151, 133), QSize(97, 203), QSize(60, 45),  QSize(31, 31),
                           QSize(400, 260), QSize(380, 90), QSize(90, 250), QSize(20, 90)};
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
        MonthGridView grid({});
        // The test places the one cell itself.
        grid.grid_layout()->setEnabled(false);
        CalendarCell* cell = grid.cells()[0][0];
        cell->set_text(text);
        set_widget_style_sheet(&grid, sheet);
        QWidget styled_parent;
        set_widget_style_sheet(&styled_parent, sheet);
        StyledFrame styled(&styled_parent);
        styled.ensurePolished(); // its margins come from the sheet's border
        for (const QSize size : sizes) {
            SCOPED_TRACE(sheet.toStdString() + " at " + std::to_string(size.width()) + "x"
                         + std::to_string(size.height()));
            grid.resize(size);
            cell->setGeometry(QRect(QPoint(0, 0), size));
            styled.resize(size);
            QImage patched = ground(size);
            grid.render(&patched, QPoint(), QRegion(), QWidget::RenderFlags());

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
