#pragma once
// The month grid: 42 day cells in 6 rows of 7, placed by a grid layout (1 px
// apart, each given what its texts need and a share of the rest) and painted
// by this one widget. A cell looks as a frame in the grid would under the
// grid's style sheet: two hidden frames stand for a day and for today, and
// the style draws their looks (fill and rounded border, also hovered) into
// pictures shared by all cells; a cell of common size draws its picture as a
// nine-patch (see CellBackgroundPatch). The day's texts are painted over it.
// A press with any mouse button on a cell reports the cell's row and column
// and goes no further (a press on a cell never starts a window move); the
// cell under the pointer takes the hover look. Holiday marks are labels over
// the grid, in the top-right corner of their cell.
#include "Calendar/app/calendar_cell.h"
#include "Calendar/app/cell_background_cache.h"

#include <QList>
#include <QWidget>

#include <functional>

class QFrame;
class QGridLayout;

namespace brindle {

class MonthGridView : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MonthGridView)
public:
    using PressHandler = std::function<void(int row, int col)>;

    explicit MonthGridView(PressHandler on_press, QWidget* parent = nullptr);
    ~MonthGridView() override;

    // cells()[row][col]; made once with the grid and never replaced.
    const QList<QList<CalendarCell*>>& cells() const { return cells_; }
    QGridLayout* grid_layout() const { return layout_; }

    // The cell at `pos` (grid coordinates), or null between the cells.
    CalendarCell* cell_at(QPoint pos) const;
    CalendarCell* hovered_cell() const { return hovered_; }

    // The polished frame that stands for today's cell or another day's: its
    // font, margins and style rules are a cell's.
    QFrame* look(bool today) const;
    // The size every cell's date row is drawn at: the least any cell needs
    // (1 when all fit), so that no cell's date row is smaller than another's.
    qreal date_scale() const;

protected:
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void paint_cell(QPainter& painter, CalendarCell& cell, qreal date_scale);
    CellBackgroundCache::Background draw_background(const CellBackgroundCache::Key& key) const;
    void set_hovered(CalendarCell* cell);

    PressHandler on_press_;
    QGridLayout* layout_;
    QFrame* day_look_;
    QFrame* today_look_;
    QList<QList<CalendarCell*>> cells_;
    CalendarCell* hovered_ = nullptr;
    CellBackgroundCache backgrounds_;
    qreal painted_date_scale_ = 1.0;
};

} // namespace brindle
