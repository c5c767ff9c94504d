#pragma once
// Puts the composed contents of the 42 days into the grid's cells: gives the
// grid the cells' sheet (one for all 42, parsed once), marks today's cell,
// hands each cell the texts it paints (date row, festival line, task
// lines or the course text) and places the corner mark.
// The cells are made once with the grid and never replaced. The renderer
// keeps the laid-out texts of recent months (one renderer per grid).
#include "Calendar/app/month_grid_composer.h"
#include "Calendar/app/prepared_text_cache.h"

#include <QList>

namespace brindle {

class CalendarCell;
class DayCellText;
class GridRenderSettings;

class MonthGridRenderer {
public:
    // `cells[r][c]`, 6 rows of 7.
    void render(const QList<QList<CalendarCell*>>& cells, const MonthGridContents& contents,
                const GridRenderSettings& settings);

    // The texts one day's cell paints, in the fonts and colours of their roles
    // (fonts completed from `base`, the cell's own font); layouts come from
    // `cache` when given.
    static DayCellText cell_text(const DayCellContent& day, const GridRenderSettings& settings, const QFont& base,
                                 PreparedTextCache* cache = nullptr);

    // Re-places the mark of every cell; one failing cell does not stop the rest.
    static void reposition_all_marks(const QList<QList<CalendarCell*>>& cells);

private:
    void render_cell(CalendarCell* cell, const DayCellContent& day, const GridRenderSettings& settings);
    static void place_mark(CalendarCell* cell, const DayCellContent& day, const GridRenderSettings& settings);

    PreparedTextCache texts_;
};

} // namespace brindle
