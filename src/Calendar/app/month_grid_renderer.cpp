#include "Calendar/app/month_grid_renderer.h"

#include "Calendar/app/calendar_cell.h"
#include "Calendar/app/grid_render_settings.h"
#include "Calendar/core/widget_style_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace brindle {

namespace {

// Labels carry their role as object name; the colour rules sit in the
// cell's one sheet, so a redraw styles 42 cells instead of every label.
QLabel* text_label(const QString& text, const TextRole& role, const char* role_name)
{
    auto* label = new QLabel(text);
    label->setObjectName(QLatin1String(role_name));
    label->setAlignment(Qt::AlignCenter);
    label->setFont(role.font);
    return label;
}

QString role_rule(const char* widget, const char* role_name, const QColor& color)
{
    return QStringLiteral(" %1#%2 { %3 }")
        .arg(QLatin1String(widget), QLatin1String(role_name), GridRenderSettings::label_sheet(color));
}

} // namespace

MonthGridRenderer::MonthGridRenderer(ClearLayout clear_layout) : clear_layout_(std::move(clear_layout)) {}

void MonthGridRenderer::render(const QList<QList<CalendarCell*>>& cells, const QList<QList<QVBoxLayout*>>& layouts,
                               const MonthGridContents& contents, const GridRenderSettings& settings) const
{
    for (int r = 0; r < 6 && r < cells.size() && r < layouts.size(); ++r)
        for (int c = 0; c < 7 && c < cells[r].size() && c < layouts[r].size(); ++c)
            render_cell(cells[r][c], layouts[r][c], contents[size_t(r * 7 + c)], settings);
}

void MonthGridRenderer::render_cell(CalendarCell* cell, QVBoxLayout* layout, const DayCellContent& day,
                                    const GridRenderSettings& s) const
{
    auto* date_row = new QWidget;
    auto* date_layout = new QHBoxLayout(date_row);
    date_layout->setContentsMargins(5, 2, 5, 2);
    date_layout->setSpacing(4);
    date_row->setObjectName(QStringLiteral("cal_date_row"));

    if (clear_layout_)
        clear_layout_(layout);
    cell->setVisible(true);
    const QString sheet = s.cell_sheet(day.is_today) +
                          QStringLiteral(" QWidget#cal_date_row { background-color: transparent; border:none; }") +
                          role_rule("QLabel", "cal_current", s.current_month.color) +
                          role_rule("QLabel", "cal_other", s.other_month.color) +
                          role_rule("QLabel", "cal_festival", s.festival.color) +
                          role_rule("QLabel", "cal_task", s.task.color);
    if (cell->styleSheet() != _tooltip_safe_sheet(sheet))
        set_widget_style_sheet(cell, sheet);
    cell->drop_holiday_mark();

    const TextRole& day_role = day.in_month ? s.current_month : s.other_month;
    const char* day_role_name = day.in_month ? "cal_current" : "cal_other";
    date_layout->addWidget(text_label(day.day_text, day_role, day_role_name));
    date_layout->addStretch();
    if (!day.lunar_text.isEmpty())
        date_layout->addWidget(text_label(day.lunar_text, day_role, day_role_name));
    layout->addWidget(date_row);

    if (!day.holiday_type.isEmpty()) {
        auto* mark = new QLabel(day.holiday_type, cell);
        mark->setAlignment(Qt::AlignCenter);
        mark->setFixedSize(s.mark_size, s.mark_size);
        set_widget_style_sheet(mark, s.mark_sheet(day.holiday_type));
        cell->set_holiday_mark(mark);
    }

    if (day.timetable) {
        if (!day.course_text.isEmpty()) {
            QLabel* course = text_label(day.course_text, s.task, "cal_task");
            course->setObjectName(QStringLiteral("schedule_course_label"));
            set_widget_style_sheet(course, GridRenderSettings::label_sheet(s.task.color));
            course->setWordWrap(true);
            layout->addWidget(course);
        }
        return;
    }
    if (!day.festival_text.isEmpty()) {
        QLabel* festival = text_label(day.festival_text, s.festival, "cal_festival");
        festival->setWordWrap(false);
        layout->addWidget(festival);
    }
    for (const QString& line : day.task_lines)
        layout->addWidget(text_label(line, s.task, "cal_task"));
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
