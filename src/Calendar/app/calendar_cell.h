#pragma once
// One day cell of the month grid. A press with any mouse button reports the
// cell's row and column and goes no further (a press on a cell never starts
// a window move). The cell keeps its corner mark in its top-right corner:
// every resize re-places the current mark before the frame's own handling.
// The cell's styled background and border (rounded, from the style sheets of
// the cell and the grid) are drawn once into a picture, shared with the
// grid's other cells of the same sheet, today flag, size and hover, and reused while those stay (a new style above the
// cells drops them all); a cell of common size draws it as a nine-patch from
// a small picture of its look, so one picture serves every size (see
// CellBackgroundPatch). The day's texts are painted over it (copied in
// where the picture is flat, see LineInk), and the cell's size hint is what
// its texts need.
#include "Calendar/app/cell_background_cache.h"
#include "Calendar/app/day_cell_text.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPointer>

#include <functional>


namespace brindle {

class CalendarCell : public QFrame {
    Q_OBJECT
public:
    using PressHandler = std::function<void(int row, int col)>;

    CalendarCell(int row, int col, PressHandler on_press, QWidget* parent = nullptr);

    int row() const { return row_; }
    int col() const { return col_; }

    // The day's texts; the cell repaints (and asks the grid for a new layout
    // when their size changed) only when they differ from the shown ones.
    void set_text(DayCellText text);
    const DayCellText& text() const { return text_; }

    // Today's cell takes today's look from the grid's sheet (the dynamic
    // property "today"); a change restyles the cell and its mark.
    void set_today(bool today);
    bool is_today() const { return today_; }

    // What the texts need plus the contents margins the sheet's border gives.
    QSize sizeHint() const override;
    // A date row's room, the same for every month: a month with longer
    // festival or task lines must not widen the grid and move the splitter
    // (the layout still gives each cell its size hint when there is room).
    QSize minimumSizeHint() const override;

    // The corner mark now shown, or null.
    QLabel* holiday_mark() const { return _holiday_mark; }
    // The cell's mark label to show next: the current or the hidden spare
    // one, or null when the cell never had one (the caller makes it).
    QLabel* reusable_mark() const { return _holiday_mark ? _holiday_mark.data() : spare_mark_.data(); }
    // Makes `mark` (a child of this cell) the current mark, places it and
    // raises it above the cell's texts.
    void set_holiday_mark(QLabel* mark);
    // Hides the current mark and keeps it as the spare for a later day.
    void drop_holiday_mark();
    // Moves the mark to 5 px from the top and right edges and raises it;
    // nothing while there is no mark or the cell has no width yet.
    void update_mark();
    bool has_mark() const { return !_holiday_mark.isNull(); }

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CellBackgroundCache::Key background_key(int patch_corner) const;
    CellBackgroundCache::Background draw_background(const CellBackgroundCache::Key& key);
    CellBackgroundCache* backgrounds();

    DayCellText text_;
    CellBackgroundCache::Background background_;
    CellBackgroundCache::Key background_for_;
    int patch_corner_ = 0;  // of the picture when it is a nine-patch, else 0
    QSize ground_size_;
    std::shared_ptr<const FlatGround> ground_;  // the flat part of the background at the cell's size
    QPointer<CellBackgroundCache> backgrounds_;
    QString sheet_seen_;  // tells the cell's own new sheet from a style change above it
    int row_;
    int col_;
    bool today_ = false;
    PressHandler on_press_;
    QPointer<QLabel> _holiday_mark;
    QPointer<QLabel> spare_mark_;  // hidden; month switches reuse it rather than make a new label
};

} // namespace brindle
