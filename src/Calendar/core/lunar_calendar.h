#pragma once
// Table-driven Chinese lunar calendar for lunar years 1900 to 2100 (Gregorian
// 1900-01-31 up to the eve of lunar year 2101). Pure functions over a fixed
// table: no allocation, no state, safe from any thread.
#include <QDate>
#include <optional>

namespace brindle {

// A lunar date. A leap month carries the number of the month it repeats
// (the leap month after the fourth month has month == 4 and leap == true).
struct LunarDate {
    int year = 0;  // lunar year (the Gregorian year in which its 正月初一 falls)
    int month = 0; // 1-12
    int day = 0;   // 1-30
    bool leap = false;
    friend bool operator==(const LunarDate&, const LunarDate&) = default;
};

class LunarCalendar {
public:
    static constexpr int FIRST_YEAR = 1900;
    static constexpr int LAST_YEAR = 2100;

    // Gregorian -> lunar; nullopt for an invalid date or one outside the range.
    static std::optional<LunarDate> from_solar(const QDate& date);
    static std::optional<LunarDate> from_solar(int year, int month, int day);

    // Lunar -> Gregorian; an invalid QDate when that lunar date does not exist
    // (day 30 of a 29-day month, a leap month the year lacks) or is out of range.
    static QDate to_solar(int year, int month, int day, bool leap = false);
    static QDate to_solar(const LunarDate& date);

    // 29 or 30; 0 when the month does not exist (or the year is out of range).
    static int days_in_month(int year, int month, bool leap = false);
    // The month number that is repeated as a leap month in that year, 0 if none
    // (also 0 out of range).
    static int leap_month(int year);
    // 353-385; 0 out of range.
    static int days_in_year(int year);
    // Gregorian date of 正月初一 of that lunar year; invalid out of range.
    static QDate new_year(int year);

    // First and last Gregorian day the converter covers.
    static QDate first_day();
    static QDate last_day();
};

} // namespace brindle
