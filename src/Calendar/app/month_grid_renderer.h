#pragma once
// Lays the composed contents of the 42 days into the grid's cells: empties
// each cell's layout, restyles the cell and adds the date row, the festival
// line and the task lines (or the course text), and places the corner mark.
// The cells and their layouts are made once by the window and never replaced.
#include "Calendar/app/month_grid_composer.h"

#include <QList>

class QLayout;
class QVBoxLayout;

namespace brindle {

class CalendarCell;
class GridRenderSettings;

class MonthGridRenderer {
public:
    using ClearLayout = std::function<void(QLayout*)>;

    explicit MonthGridRenderer(ClearLayout clear_layout);

    // `cells[r][c]` with `layouts[r][c]`, 6 rows of 7.
    void render(const QList<QList<CalendarCell*>>& cells, const QList<QList<QVBoxLayout*>>& layouts,
                const MonthGridContents& contents, const GridRenderSettings& settings) const;

    // Re-places the mark of every cell; one failing cell does not stop the rest.
    static void reposition_all_marks(const QList<QList<CalendarCell*>>& cells);

private:
    void render_cell(CalendarCell* cell, QVBoxLayout* layout, const DayCellContent& day,
                     const GridRenderSettings& settings) const;

    ClearLayout clear_layout_;
};

} // namespace brindle
