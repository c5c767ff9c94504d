#pragma once
// What each of the 42 day cells of the month grid shows, worked out from the
// calendar data alone (no widgets): the day number, lunar text, holiday mark,
// festival line and the first three tasks, or the day's courses while the
// timetable view is active. The grid widgets only lay these texts out.
#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace brindle {

class CustomFestivalManager;
class HolidayManager;
class TaskManager;

// 6 rows of 7 consecutive dates, row 0 starting on the Monday on or before
// the first of the month; column 0 is Monday.
using MonthDateGrid = std::array<std::array<QDate, 7>, 6>;

struct DayCellContent {
    QDate date;
    bool in_month = false;
    bool is_today = false;
    QString day_text;       // day of month, no leading zero
    QString lunar_text;     // empty without the converter
    QString holiday_type;   // "休", "班" or empty
    bool timetable = false; // the timetable view: course text instead of festival and tasks
    QString course_text;
    QString festival_text;
    QStringList task_lines; // at most three, "1.<first 8 characters of the name>"
};

using MonthGridContents = std::array<DayCellContent, 42>;

class MonthGridComposer {
public:
    // Course text of a weekday (0 = Monday) while the timetable view is active.
    using CourseText = std::function<QString(int weekday)>;

    MonthGridComposer(TaskManager& tasks, const HolidayManager* holidays, CustomFestivalManager& festivals);

    static MonthDateGrid get_month_dates_grid(int year, int month);

    // The contents of the shown month's grid, cell r*7+c for row r, column c.
    // `course_text` set means the timetable view is active.
    MonthGridContents compose(int year, int month, const QDate& today, const CourseText& course_text = {}) const;

    // The festival line of a day: the solar term, else the built-in
    // Gregorian festival, else the lunar festival, then the custom names.
    static QString festival_line(const QDate& date, const QString& custom_names);
    // "1." + the first 8 characters (code points) of the name.
    static QString task_line(int position, const QString& name);

private:
    TaskManager& tasks_;
    const HolidayManager* holidays_;
    CustomFestivalManager& festivals_;
};

} // namespace brindle
