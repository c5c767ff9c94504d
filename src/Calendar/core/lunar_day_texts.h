#pragma once
// The lunar texts of one Gregorian day shown by the month grid: the lunar day
// text and the traditional lunar festival. Neither throws; a failed conversion
// prints one diagnostic line on stdout and gives an empty text.
#include <QString>

namespace brindle {

// Whether the lunar converter is present. Fixed at start (true in this build);
// tests switch it off to exercise the converter-less paths.
bool has_zh_date();
void set_has_zh_date(bool present);

// The lunar month's name on its first day ("正月", a leap month shows the name
// of the month it repeats), else the day's name ("初二" ... "三十").
QString get_lunar_day_only(int year, int month, int day);

// The lunar festival of the day from lunar_festivals (leap flag ignored), or
// "除夕" on the last day of the twelfth lunar month, else an empty text.
QString get_lunar_festival(int year, int month, int day);

} // namespace brindle
