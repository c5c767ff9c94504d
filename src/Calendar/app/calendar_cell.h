#pragma once
// One day cell of the month grid: a place in the grid's layout, painted by
// the grid (MonthGridView). The cell asks the layout for the height its texts
// need plus the margins the sheet's border gives (its width is the same for
// every cell), keeps the day's texts and
// today's flag, and keeps its corner mark (a label over the grid) in its
// top-right corner whenever the layout moves or sizes it. With the texts go
// the drawn background the grid last painted for the cell and the part of
// it that is one flat colour, where the texts are copied in (see LineInk).
#include "Calendar/app/cell_background_cache.h"
#include "Calendar/app/day_cell_text.h"

#include <QLabel>
#include <QLayoutItem>
#include <QPointer>

namespace brindle {

class MonthGridView;

class CalendarCell : public QLayoutItem {
public:
    CalendarCell(int row, int col, MonthGridView* grid);

    int row() const { return row_; }
    int col() const { return col_; }
    MonthGridView* grid() const { return grid_; }

    // The day's texts; the cell repaints (and asks the grid for a new layout
    // when their size changed) only when they differ from the shown ones.
    void set_text(DayCellText text);
    const DayCellText& text() const { return text_; }

    // Today's cell takes today's look from the grid's sheet, and so does
    // its mark (a style's rules for today's cell reach the mark in it).
    void set_today(bool today);
    bool is_today() const { return today_; }

    // The font of the grid's cells: the base of the texts' fonts.
    QFont font() const;
    // Where the texts go, in the cell's own coordinates: the cell less the
    // margins of its border.
    QRect contents_rect() const;

    // The height the texts need plus the margins of the sheet's border; the
    // width of the date row's room, the same for every cell.
    QSize sizeHint() const override;
    // A date row's room, the same for every month: a month with longer
    // festival or task lines must not widen the grid and move the splitter
    // (the layout still gives each cell its size hint when there is room).
    QSize minimumSize() const override;
    QSize maximumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool isEmpty() const override { return false; }
    void setGeometry(const QRect& rect) override;
    QRect geometry() const override { return rect_; }

    // The corner mark now shown, or null.
    QLabel* holiday_mark() const { return holiday_mark_; }
    // The cell's mark label to show next: the current or the hidden spare
    // one, or null when the cell never had one (the caller makes it, a
    // child of the grid).
    QLabel* reusable_mark() const { return holiday_mark_ ? holiday_mark_.data() : spare_mark_.data(); }
    // Makes `mark` (a child of the grid) the current mark, places it and
    // raises it above the cells.
    void set_holiday_mark(QLabel* mark);
    // Hides the current mark and keeps it as the spare for a later day.
    void drop_holiday_mark();
    // Moves the mark to 5 px from the cell's top and right edges and raises
    // it; nothing while there is no mark or the cell has no width yet.
    void update_mark();
    bool has_mark() const { return !holiday_mark_.isNull(); }

    // What the grid drew for the cell last: the background picture for its
    // look, and the flat part of it at the cell's size.
    struct Painted {
        CellBackgroundCache::Key key;
        CellBackgroundCache::Background background;
        int patch_corner = 0; // of the picture when it is a nine-patch, else 0
        QSize ground_size;
        std::shared_ptr<const FlatGround> ground;
    };
    Painted& painted() { return painted_; }

private:
    void follow_today(QLabel* mark) const;

    MonthGridView* grid_;
    int row_;
    int col_;
    QRect rect_;
    DayCellText text_;
    bool today_ = false;
    Painted painted_;
    QPointer<QLabel> holiday_mark_;
    QPointer<QLabel> spare_mark_; // hidden; month switches reuse it rather than make a new label
};

} // namespace brindle
