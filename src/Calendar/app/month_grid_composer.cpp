#include "Calendar/app/month_grid_composer.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/custom_festival_manager.h"
#include "Calendar/core/festival_tables.h"
#include "Calendar/core/holiday_manager.h"
#include "Calendar/core/lunar_day_texts.h"
#include "Calendar/core/solar_terms.h"
#include "Calendar/core/task_manager.h"

namespace brindle {

MonthGridComposer::MonthGridComposer(TaskManager& tasks, const HolidayManager* holidays,
                                     CustomFestivalManager& festivals)
    : tasks_(tasks), holidays_(holidays), festivals_(festivals)
{
}

MonthDateGrid MonthGridComposer::get_month_dates_grid(int year, int month)
{
    const QDate first(year, month, 1);
    const QDate start = first.addDays(-(first.dayOfWeek() - 1));
    MonthDateGrid grid;
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 7; ++c)
            grid[size_t(r)][size_t(c)] = start.addDays(r * 7 + c);
    return grid;
}

QString MonthGridComposer::festival_line(const QDate& date, const QString& custom_names)
{
    const int y = date.year(), m = date.month(), d = date.day();
    QString text = get_solar_term(y, m, d);
    if (text.isEmpty())
        text = solar_festival_name(m, d);
    if (text.isEmpty())
        text = get_lunar_festival(y, m, d);
    if (!custom_names.isEmpty())
        text = (text + QLatin1Char(' ') + custom_names).trimmed();
    return text;
}

QString MonthGridComposer::task_line(int position, const QString& name)
{
    const QList<uint> points = name.toUcs4();
    const QList<uint> head = points.mid(0, 8);
    return QStringLiteral("%1.").arg(position)
        + QString::fromUcs4(reinterpret_cast<const char32_t*>(head.data()), head.size());
}

MonthGridContents MonthGridComposer::compose(int year, int month, const QDate& today,
                                             const CourseText& course_text) const
{
    const MonthDateGrid dates = get_month_dates_grid(year, month);

    // A festival record the rules cannot read must not blank the whole grid:
    // the month is shown without custom festivals and the fault is logged.
    const CustomFestivalManager::DateMap* custom = nullptr;
    try {
        custom = &festivals_.get_festivals_for_year(year);
    } catch (...) {
        _log_exc(QStringLiteral("refresh_calendar.custom_festivals"));
    }

    MonthGridContents cells;
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 7; ++c) {
            const QDate d = dates[size_t(r)][size_t(c)];
            DayCellContent& cell = cells[size_t(r * 7 + c)];
            cell.date = d;
            cell.in_month = d.year() == year && d.month() == month;
            cell.is_today = d == today;
            cell.day_text = QString::number(d.day());
            if (has_zh_date())
                cell.lunar_text = get_lunar_day_only(d.year(), d.month(), d.day());
            const QString key = d.toString(QStringLiteral("yyyy-MM-dd"));
            if (holidays_)
                cell.holiday_type = holidays_->get_holiday_type(key).value_or(QString());

            if (course_text) {
                cell.timetable = true;
                try {
                    cell.course_text = course_text(c);
                } catch (...) {
                    _log_exc(QStringLiteral("MonthGridComposer.compose"));
                    cell.course_text.clear();
                }
                continue;
            }

            QString custom_names;
            if (custom) {
                const auto it = custom->find(key);
                if (it != custom->end())
                    custom_names = it->second;
            }
            cell.festival_text = festival_line(d, custom_names);

            try {
                const std::vector<Json>& tasks = tasks_.get_tasks_by_date(key);
                for (size_t i = 0; i < tasks.size() && i < 3; ++i) {
                    const Json& name = tasks[i].contains("name") ? tasks[i]["name"] : Json();
                    cell.task_lines << task_line(
                        int(i) + 1, name.is_string() ? QString::fromStdString(name.get<std::string>()) : QString());
                }
            } catch (...) {
                // One unreadable task record leaves that day without task
                // lines instead of stopping the grid half rebuilt.
                _log_exc(QStringLiteral("refresh_calendar.tasks"));
            }
        }
    }
    return cells;
}

} // namespace brindle
