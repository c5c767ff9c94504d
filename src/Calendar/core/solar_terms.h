#pragma once
// Dates on which the 24 solar terms begin, Beijing time, for seven cycles from
// 立春 2024 to 大寒 2031. The dates are computed from the sun's apparent
// longitude, each cycle once on its first use.
#include <QDate>
#include <QMap>
#include <QString>

namespace brindle {

// "2024-2-4" -> "立春" ... "2031-1-20" -> "大寒" (168 entries, keys without
// leading zeros).
const QMap<QString, QString>& solar_terms();

// The name of the solar term that begins on that day, or an empty text for a
// day that is not a key of solar_terms (any date outside the seven cycles too).
QString get_solar_term(int year, int month, int day);

// The 24 names in cycle order 立春 (index 0) ... 大寒 (23).
QString solar_term_name(int index);

} // namespace brindle
