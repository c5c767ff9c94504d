#pragma once
// Lays the composed contents of the 42 days into the grid's cells: restyles
// each cell, puts the date row, the festival line and the task lines (or the
// course text) into it, reusing the labels it already has where the shape
// allows, and places the corner mark.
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
    // Puts the day into the cell's existing labels where the cell already has
    // the right shape (new widgets cost polish, layout and a deferred delete
    // each); false leaves the cell untouched for a rebuild.
    static bool refill_cell(QVBoxLayout* layout, const DayCellContent& day, const GridRenderSettings& settings);
    void rebuild_cell(QVBoxLayout* layout, const DayCellContent& day, const GridRenderSettings& settings) const;
    static QString cell_sheet(const DayCellContent& day, const GridRenderSettings& settings);
    static void place_mark(CalendarCell* cell, const DayCellContent& day, const GridRenderSettings& settings);

    ClearLayout clear_layout_;
};

} // namespace brindle
