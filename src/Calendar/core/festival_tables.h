#pragma once
// Fixed calendar tables: Gregorian festivals by "month-day", traditional lunar
// festivals by lunar "month-day" (keys without leading zeros, e.g. "10-1",
// "1-15"), and the names of lunar months and days. Built once, only read.
#include <QMap>
#include <QString>

namespace brindle {

// 15 entries, "1-1" -> "元旦" ...
const QMap<QString, QString>& solar_festivals();
// 10 entries, "1-1" -> "春节" ...
const QMap<QString, QString>& lunar_festivals();
// 1 -> "正月" ... 11 -> "十一月", 12 -> "腊月".
const QMap<int, QString>& lunar_month_names();

// Lookups that need no key text: empty when there is none.
QString solar_festival_name(int month, int day);
QString lunar_festival_name(int lunar_month, int lunar_day);
// "正月" ... "腊月"; a number outside 1-12 gives the number followed by "月".
QString lunar_month_name(int month);
// "初一" ... "初十", "十一" ... "十九", "二十", "廿一" ... "廿九", "三十";
// a number outside 1-30 gives the number as plain decimal text.
QString lunar_day_name(int day);

} // namespace brindle
