#include "Calendar/app/month_grid_renderer.h"

#include "Calendar/app/calendar_cell.h"
#include "Calendar/app/day_cell_text.h"
#include "Calendar/app/grid_render_settings.h"
#include "Calendar/core/widget_style_sheet.h"

#include <QLabel>

#include <algorithm>

namespace brindle {

namespace {

DayCellText::Line role_line(const QString& text, const TextRole& role, const QFont& base)
{
    return {text, role.font.resolve(base), role.color};
}

// Holds a widget's updates off for a scope; it is repainted whole once at
// the end. Collecting the 42 cells' dirty areas one by one costs more than
// that one repaint.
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
    QWidget* grid = !cells.isEmpty() && !cells[0].isEmpty() && cells[0][0] ? cells[0][0]->parentWidget() : nullptr;
    const GridUpdatesPaused paused(grid);
    // The sheet before showing: the first show polishes the cells, and a
    // sheet set after that polishes them again.
    set_widget_style_sheet_part(grid, "cells", settings.cells_sheet());
    for (int r = 0; r < 6 && r < cells.size(); ++r)
        for (int c = 0; c < 7 && c < cells[r].size(); ++c)
            render_cell(cells[r][c], contents[size_t(r * 7 + c)], settings);
}

std::vector<MonthGridRenderer::ShownText> MonthGridRenderer::shown_texts(const DayCellContent& day,
                                                                          const GridRenderSettings& s)
{
    const TextRole& day_role = day.in_month ? s.current_month : s.other_month;
    std::vector<ShownText> out{{day.day_text, &day_role}, {day.lunar_text, &day_role}};
    if (!day.timetable) {
        if (!day.festival_text.isEmpty())
            out.push_back({day.festival_text, &s.festival});
        for (const QString& line : day.task_lines)
            out.push_back({line, &s.task});
    }
    return out;
}

DayCellText MonthGridRenderer::cell_text(const DayCellContent& day, const GridRenderSettings& s, const QFont& base,
                                         PreparedTextCache* cache)
{
    const std::vector<ShownText> texts = shown_texts(day, s);
    QList<DayCellText::Line> lines;
    for (size_t i = 2; i < texts.size(); ++i)
        lines.append(role_line(texts[i].text, *texts[i].role, base));
    DayCellText::Line course;
    if (day.timetable && !day.course_text.isEmpty())
        course = role_line(day.course_text, s.task, base);
    return DayCellText(role_line(texts[0].text, *texts[0].role, base), role_line(texts[1].text, *texts[1].role, base),
                       std::move(lines), std::move(course), cache);
}

std::vector<GridTextWarmup::Line> MonthGridRenderer::warmup_lines(const MonthGridContents& contents,
                                                                  const GridRenderSettings& s, const QFont& base)
{
    // Each role's font as the cells will ask for it, and an equal one for
    // the thread (shared by its lines, by nothing here).
    struct RoleFonts {
        const TextRole* role;
        QFont font;
        std::optional<QFont> thread_font;
    };
    std::vector<RoleFonts> fonts;
    for (const TextRole* r : {&s.current_month, &s.other_month, &s.festival, &s.task})
        fonts.push_back({r, r->font.resolve(base), GridTextWarmup::unshared_resolve(r->font, base)});
    // The ground a cell's texts lie on: its look's background, where opaque.
    const auto flat = [](const QColor& background) -> std::optional<QRgb> {
        if (background.alpha() != 255)
            return std::nullopt;
        return background.rgba();
    };

    std::vector<GridTextWarmup::Line> out;
    for (const DayCellContent& day : contents) {
        const std::optional<QRgb> ground = flat(day.is_today ? s.today_bg : s.calendar_bg);
        for (const ShownText& shown : shown_texts(day, s)) {
            const auto f = std::find_if(fonts.begin(), fonts.end(), [&](const RoleFonts& rf) { return rf.role == shown.role; });
            if (shown.text.isEmpty() || f == fonts.end() || !f->thread_font)
                continue;
            out.push_back({shown.text, f->font, *f->thread_font, shown.role->color, ground});
        }
    }
    return out;
}

void MonthGridRenderer::render_cell(CalendarCell* cell, const DayCellContent& day, const GridRenderSettings& s)
{
    cell->set_today(day.is_today);
    cell->setVisible(true);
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
        mark = new QLabel(cell);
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
            } catch (...) {
            }
        }
}

} // namespace brindle
