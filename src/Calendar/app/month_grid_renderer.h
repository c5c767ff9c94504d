#pragma once
// Puts the composed contents of the 42 days into the grid's cells: gives the
// grid the cells' sheet (one for all 42, parsed once), marks today's cell,
// hands each cell the texts it paints (date row, festival line, task
// lines or the course text) and places the corner mark.
// The cells are made once by the window and never replaced. The renderer
// keeps the laid-out texts of recent months (one renderer per grid).
#include "Calendar/app/day_cell_text.h"
#include "Calendar/app/grid_text_warmup.h"
#include "Calendar/app/month_grid_composer.h"
#include "Calendar/app/prepared_text_cache.h"

#include <QList>

#include <vector>

namespace brindle {

class CalendarCell;
class GridRenderSettings;
struct TextRole;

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

    // The lines `contents` shows, each with the flat ground of its cell's
    // look, for laying out on another thread before the cells exist (`base`:
    // the font the cells will have). A line whose font Qt would share is left out.
    static std::vector<GridTextWarmup::Line> warmup_lines(const MonthGridContents& contents,
                                                          const GridRenderSettings& settings, const QFont& base);
    // Takes the lines laid out by `warmup` into the renderer's layouts.
    void take_warmup(GridTextWarmup& warmup) { warmup.hand_over_sizes(texts_); }

    // Re-places the mark of every cell; one failing cell does not stop the rest.
    static void reposition_all_marks(const QList<QList<CalendarCell*>>& cells);

private:
    // A day's texts in the order its cell shows them, with their roles: the
    // day number, the lunar text (may be empty), then the festival and task
    // lines (none in the timetable view, which shows the course text instead).
    struct ShownText {
        QString text;
        const TextRole* role;
    };
    static std::vector<ShownText> shown_texts(const DayCellContent& day, const GridRenderSettings& settings);
    void render_cell(CalendarCell* cell, const DayCellContent& day, const GridRenderSettings& settings);
    static void place_mark(CalendarCell* cell, const DayCellContent& day, const GridRenderSettings& settings);

    PreparedTextCache texts_;
};

} // namespace brindle
