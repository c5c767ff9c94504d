#pragma once
// Date and time texts of the data files: "YYYY-MM-DD", "YYYY-MM-DD HH:MM",
// "HH:MM". Readers accept one-digit month, day and hour as the files may hold
// them; writers always pad.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace brindle {

// "2025-1-5" and "2025-01-05" parse; anything else, or a day the month lacks,
// gives nullopt.
std::optional<QDate> parse_ymd(const QString& text);
// A local date and minute, without the time-zone work of QDateTime.
struct DateMinute {
    QDate date;
    int hour = 0;
    int minute = 0;
    friend bool operator==(const DateMinute&, const DateMinute&) = default;
};

// Same rules plus " H:MM" or " HH:MM" after the date.
std::optional<DateMinute> parse_ymd_hm(const QString& text);

QString format_ymd(const QDate& date);
QString format_hm(const QTime& time);
QString format_ymd_hms(const QDateTime& when);

// Monday 0 … Sunday 6.
int weekday_mon0(const QDate& date);

} // namespace brindle
