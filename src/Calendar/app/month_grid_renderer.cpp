#include "Calendar/app/month_grid_renderer.h"

#include "Calendar/app/calendar_cell.h"
#include "Calendar/app/grid_date_row.h"
#include "Calendar/app/grid_render_settings.h"
#include "Calendar/app/grid_text_label.h"
#include "Calendar/core/widget_style_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include <utility>
#include <vector>

namespace brindle {

namespace {

// Labels carry their role as object name; the colour rules sit in the
// cell's one sheet, so a redraw styles 42 cells instead of every label.
QLabel* text_label(const QString& text, const TextRole& role, const char* role_name)
{
    auto* label = new GridTextLabel(text);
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

// The label a layout item holds when it is one of the plain text labels the
// grid makes (a role name as object name), else null.
GridTextLabel* role_label_at(QLayout* layout, int index)
{
    QLayoutItem* item = index < layout->count() ? layout->itemAt(index) : nullptr;
    auto* label = item ? dynamic_cast<GridTextLabel*>(item->widget()) : nullptr;
    if (!label)
        return nullptr;
    const QString name = label->objectName();
    for (const char* role : {"cal_current", "cal_other", "cal_festival", "cal_task"})
        if (name == QLatin1String(role))
            return label;
    return nullptr;
}

// Points an existing label at new text in a role; a changed role re-polishes
// that one label so its colour rule follows the new name.
void reuse_label(GridTextLabel* label, const QString& text, const TextRole& role, const char* role_name)
{
    if (label->objectName() != QLatin1String(role_name)) {
        label->setObjectName(QLatin1String(role_name));
        label->repolish();
    }
    if (label->font() != role.font)
        label->setFont(role.font);
    if (label->wordWrap())
        label->setWordWrap(false);
    if (label->text() != text)
        label->setText(text);
    if (label->isHidden())
        label->show();
}

// Detaches and schedules the deletion of every layout item from `from` on.
void drop_items_from(QLayout* layout, int from)
{
    while (layout->count() > from) {
        QLayoutItem* item = layout->takeAt(from);
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
}

// Holds a widget's updates off for a scope; it is repainted whole once at
// the end. Collecting the hundreds of small dirty areas of the grid's changed
// labels costs more than that one repaint.
class UpdatesPaused {
public:
    explicit UpdatesPaused(QWidget* widget) : widget_(widget && widget->updatesEnabled() ? widget : nullptr)
    {
        if (widget_)
            widget_->setUpdatesEnabled(false);
    }
    ~UpdatesPaused()
    {
        if (widget_)
            widget_->setUpdatesEnabled(true);
    }
    UpdatesPaused(const UpdatesPaused&) = delete;
    UpdatesPaused& operator=(const UpdatesPaused&) = delete;

private:
    QWidget* widget_;
};

} // namespace

MonthGridRenderer::MonthGridRenderer(ClearLayout clear_layout) : clear_layout_(std::move(clear_layout)) {}

void MonthGridRenderer::render(const QList<QList<CalendarCell*>>& cells, const QList<QList<QVBoxLayout*>>& layouts,
                               const MonthGridContents& contents, const GridRenderSettings& settings) const
{
    QWidget* grid = !cells.isEmpty() && !cells[0].isEmpty() && cells[0][0] ? cells[0][0]->parentWidget() : nullptr;
    const UpdatesPaused paused(grid);
    for (int r = 0; r < 6 && r < cells.size() && r < layouts.size(); ++r)
        for (int c = 0; c < 7 && c < cells[r].size() && c < layouts[r].size(); ++c)
            render_cell(cells[r][c], layouts[r][c], contents[size_t(r * 7 + c)], settings);
}

bool MonthGridRenderer::refill_cell(QVBoxLayout* layout, const DayCellContent& day,
                                    const GridRenderSettings& s)
{
    // Only the calendar view's shape is refilled in place; anything else is rebuilt.
    if (day.timetable || layout->count() == 0)
        return false;
    QWidget* date_row = layout->itemAt(0)->widget();
    if (!date_row || date_row->objectName() != QLatin1String("cal_date_row") || !date_row->layout())
        return false;
    QLayout* date_layout = date_row->layout();
    const TextRole& day_role = day.in_month ? s.current_month : s.other_month;
    const char* day_role_name = day.in_month ? "cal_current" : "cal_other";
    const bool has_lunar = !day.lunar_text.isEmpty();
    GridTextLabel* day_label = role_label_at(date_layout, 0);
    GridTextLabel* lunar_label = has_lunar ? role_label_at(date_layout, 2) : nullptr;
    if (!day_label || date_layout->count() != (has_lunar ? 3 : 2) || (has_lunar && !lunar_label))
        return false;
    reuse_label(day_label, day.day_text, day_role, day_role_name);
    if (lunar_label)
        reuse_label(lunar_label, day.lunar_text, day_role, day_role_name);

    // The lines under the date row, each with its role: the old labels take
    // the first lines, surplus ones go and missing ones are made.
    std::vector<std::pair<const QString*, bool>> lines;  // text, is festival
    if (!day.festival_text.isEmpty())
        lines.emplace_back(&day.festival_text, true);
    for (const QString& line : day.task_lines)
        lines.emplace_back(&line, false);
    int kept = 0;
    for (; kept < int(lines.size()); ++kept) {
        const bool festival = lines[size_t(kept)].second;
        GridTextLabel* label = role_label_at(layout, kept + 1);
        if (!label)
            break;
        reuse_label(label, *lines[size_t(kept)].first, festival ? s.festival : s.task,
                    festival ? "cal_festival" : "cal_task");
    }
    // Surplus line labels are hidden and kept for a later month; showing
    // one again costs far less than making a new one.
    for (int i = kept + 1; i < layout->count(); ++i) {
        GridTextLabel* spare = role_label_at(layout, i);
        if (!spare) {
            drop_items_from(layout, i);
            break;
        }
        if (!spare->isHidden())
            spare->hide();
    }
    for (int i = kept; i < int(lines.size()); ++i) {
        const bool festival = lines[size_t(i)].second;
        QLabel* label = text_label(*lines[size_t(i)].first, festival ? s.festival : s.task,
                                   festival ? "cal_festival" : "cal_task");
        if (festival)
            label->setWordWrap(false);
        layout->addWidget(label);
    }
    return true;
}

void MonthGridRenderer::render_cell(CalendarCell* cell, QVBoxLayout* layout, const DayCellContent& day,
                                    const GridRenderSettings& s) const
{
    cell->setVisible(true);
    const QString sheet = cell_sheet(day, s);
    if (cell->styleSheet() != _tooltip_safe_sheet(sheet))
        set_widget_style_sheet(cell, sheet);
    if (!refill_cell(layout, day, s))
        rebuild_cell(layout, day, s);
    place_mark(cell, day, s);  // raised above the labels
}

QString MonthGridRenderer::cell_sheet(const DayCellContent& day, const GridRenderSettings& s)
{
    return s.cell_sheet(day.is_today) +
           QStringLiteral(" QWidget#cal_date_row { background-color: transparent; border:none; }") +
           role_rule("QLabel", "cal_current", s.current_month.color) +
           role_rule("QLabel", "cal_other", s.other_month.color) +
           role_rule("QLabel", "cal_festival", s.festival.color) + role_rule("QLabel", "cal_task", s.task.color);
}

void MonthGridRenderer::place_mark(CalendarCell* cell, const DayCellContent& day, const GridRenderSettings& s)
{
    if (day.holiday_type.isEmpty()) {
        cell->drop_holiday_mark();
        return;
    }
    // The cell's mark is kept from month to month and only its text and
    // colours follow the day.
    QLabel* mark = cell->holiday_mark();
    if (!mark) {
        mark = new QLabel(cell);
        mark->setAlignment(Qt::AlignCenter);
    }
    if (mark->text() != day.holiday_type)
        mark->setText(day.holiday_type);
    mark->setFixedSize(s.mark_size, s.mark_size);
    set_widget_style_sheet(mark, s.mark_sheet(day.holiday_type));
    cell->set_holiday_mark(mark);
}

void MonthGridRenderer::rebuild_cell(QVBoxLayout* layout, const DayCellContent& day, const GridRenderSettings& s) const
{
    auto* date_row = new GridDateRow;
    auto* date_layout = new QHBoxLayout(date_row);
    date_layout->setContentsMargins(5, 2, 5, 2);
    date_layout->setSpacing(4);
    date_row->setObjectName(QStringLiteral("cal_date_row"));

    if (clear_layout_)
        clear_layout_(layout);

    const TextRole& day_role = day.in_month ? s.current_month : s.other_month;
    const char* day_role_name = day.in_month ? "cal_current" : "cal_other";
    date_layout->addWidget(text_label(day.day_text, day_role, day_role_name));
    date_layout->addStretch();
    if (!day.lunar_text.isEmpty())
        date_layout->addWidget(text_label(day.lunar_text, day_role, day_role_name));
    layout->addWidget(date_row);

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
