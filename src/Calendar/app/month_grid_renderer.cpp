#include "Calendar/app/month_grid_renderer.h"

#include "Calendar/app/calendar_cell.h"
#include "Calendar/app/day_cell_text.h"
#include "Calendar/app/grid_render_settings.h"
#include "Calendar/app/month_grid_view.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/widgets/widget_style_sheet.h"

#include <QLabel>

namespace brindle {

namespace {

DayCellText::Line role_line(const QString& text, const TextRole& role, const QFont& base, bool today)
{
    return {text, role.font.resolve(base), today ? role.today_color : role.color};
}

// Holds a widget's updates off for a scope; it is repainted whole once at
// the end, not cell by cell.
class GridUpdatesPaused {
public:
    explicit GridUpdatesPaused(QWidget* widget) : widget_(widget && widget->updatesEnabled() ? widget : nullptr)
    {
        if (widget_)
            widget_->setUpdatesEnabled(false);
    }
    ~GridUpdatesPaused()
    {
        if (widget_)
            widget_->setUpdatesEnabled(true);
    }
    GridUpdatesPaused(const GridUpdatesPaused&) = delete;
    GridUpdatesPaused& operator=(const GridUpdatesPaused&) = delete;

private:
    QWidget* widget_;
};

} // namespace

void MonthGridRenderer::render(const QList<QList<CalendarCell*>>& cells, const MonthGridContents& contents,
                               const GridRenderSettings& settings)
{
    QWidget* grid = !cells.isEmpty() && !cells[0].isEmpty() && cells[0][0] ? cells[0][0]->grid() : nullptr;
    const GridUpdatesPaused paused(grid);
    // The sheet before the cells' sizes are asked: the cells' margins come from it.
    set_widget_style_sheet_part(grid, "cells", settings.cells_sheet());
    for (int r = 0; r < 6 && r < cells.size(); ++r)
        for (int c = 0; c < 7 && c < cells[r].size(); ++c)
            render_cell(cells[r][c], contents[size_t(r * 7 + c)], settings);
}

DayCellText MonthGridRenderer::cell_text(const DayCellContent& day, const GridRenderSettings& s, const QFont& base,
                                         PreparedTextCache* cache)
{
    const TextRole& day_role = day.in_month ? s.current_month : s.other_month;
    QList<DayCellText::Line> lines;
    DayCellText::Line course;
    if (day.timetable) {
        if (!day.course_text.isEmpty())
            course = role_line(day.course_text, s.task, base, day.is_today);
    } else {
        if (!day.festival_text.isEmpty())
            lines.append(role_line(day.festival_text, s.festival, base, day.is_today));
        for (const QString& line : day.task_lines)
            lines.append(role_line(line, s.task, base, day.is_today));
    }
    return DayCellText(role_line(day.day_text, day_role, base, day.is_today),
                       role_line(day.lunar_text, day_role, base, day.is_today), std::move(lines), std::move(course),
                       cache);
}

void MonthGridRenderer::render_cell(CalendarCell* cell, const DayCellContent& day, const GridRenderSettings& s)
{
    cell->set_today(day.is_today);
    cell->set_text(cell_text(day, s, cell->font(), &texts_));
    place_mark(cell, day, s);
}

void MonthGridRenderer::place_mark(CalendarCell* cell, const DayCellContent& day, const GridRenderSettings& s)
{
    if (day.holiday_type.isEmpty()) {
        cell->drop_holiday_mark();
        return;
    }
    // The cell's mark label is kept from month to month and only its text
    // and colours follow the day; unchanged values are not set again (a
    // style sheet set anew repolishes the label).
    QLabel* mark = cell->reusable_mark();
    if (!mark) {
        mark = new QLabel(cell->grid());
        mark->setAlignment(Qt::AlignCenter);
    }
    if (mark->text() != day.holiday_type)
        mark->setText(day.holiday_type);
    if (mark->size() != QSize(s.mark_size, s.mark_size) || mark->minimumSize() != mark->maximumSize())
        mark->setFixedSize(s.mark_size, s.mark_size);
    const QString sheet = s.mark_sheet(day.holiday_type);
    if (mark->styleSheet() != _tooltip_safe_sheet(sheet))
        set_widget_style_sheet(mark, sheet);
    if (mark != cell->holiday_mark() || mark->isHidden())
        cell->set_holiday_mark(mark);
    else
        cell->update_mark();
}

void MonthGridRenderer::reposition_all_marks(const QList<QList<CalendarCell*>>& cells)
{
    for (const auto& row : cells)
        for (CalendarCell* cell : row) {
            try {
                if (cell && cell->has_mark())
                    cell->update_mark();
            } catch (const std::exception&) {
                _log_exc(QStringLiteral("MonthGridRenderer.reposition_all_marks"));
            }
        }
}

} // namespace brindle
