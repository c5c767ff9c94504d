#include "Calendar/core/solar_terms.h"

#include "Calendar/core/solar_longitude.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace brindle {
namespace {

constexpr int kFirstCycle = 2024;  // the year of the first cycle's 立春
constexpr int kCycles = 7;
constexpr int kTermsPerCycle = 24;
constexpr double kBeijingOffsetDays = 8.0 / 24.0;

struct TermDay {
  qint64 julian_day;  // Beijing civil date
  int index;          // 0 = 立春 ... 23 = 大寒
};

using TermDays = std::array<TermDay, kCycles * kTermsPerCycle>;

const TermDays& term_days() {
  static const TermDays days = [] {
    TermDays out{};
    std::size_t n = 0;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
      // 立春 is at 315°, each later term 15° further, about 15.2 days apart.
      const double start = static_cast<double>(QDate(kFirstCycle + cycle, 2, 4).toJulianDay()) - 0.5;
      for (int i = 0; i < kTermsPerCycle; ++i) {
        const double degrees = std::fmod(315.0 + 15.0 * i, 360.0);
        const double jd_ut = SolarLongitude::crossing_jd_ut(degrees, start + 15.2184 * i);
        out[n++] = {static_cast<qint64>(std::floor(jd_ut + kBeijingOffsetDays + 0.5)), i};
      }
    }
    return out;
  }();
  return days;
}

} // namespace

QString solar_term_name(int index) {
  static const std::array<QString, kTermsPerCycle> names = {
      QStringLiteral("立春"), QStringLiteral("雨水"), QStringLiteral("惊蛰"), QStringLiteral("春分"),
      QStringLiteral("清明"), QStringLiteral("谷雨"), QStringLiteral("立夏"), QStringLiteral("小满"),
      QStringLiteral("芒种"), QStringLiteral("夏至"), QStringLiteral("小暑"), QStringLiteral("大暑"),
      QStringLiteral("立秋"), QStringLiteral("处暑"), QStringLiteral("白露"), QStringLiteral("秋分"),
      QStringLiteral("寒露"), QStringLiteral("霜降"), QStringLiteral("立冬"), QStringLiteral("小雪"),
      QStringLiteral("大雪"), QStringLiteral("冬至"), QStringLiteral("小寒"), QStringLiteral("大寒"),
  };
  if (index < 0 || index >= kTermsPerCycle) return {};
  return names[static_cast<std::size_t>(index)];
}

const QMap<QString, QString>& SOLAR_TERMS() {
  static const QMap<QString, QString> table = [] {
    QMap<QString, QString> out;
    for (const TermDay& t : term_days()) {
      const QDate d = QDate::fromJulianDay(t.julian_day);
      out.insert(QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month()).arg(d.day()), solar_term_name(t.index));
    }
    return out;
  }();
  return table;
}

QString get_solar_term(int year, int month, int day) {
  if (!QDate::isValid(year, month, day)) return {};
  const qint64 jd = QDate(year, month, day).toJulianDay();
  const TermDays& days = term_days();
  const auto it = std::lower_bound(days.begin(), days.end(), jd,
                                   [](const TermDay& t, qint64 value) { return t.julian_day < value; });
  if (it == days.end() || it->julian_day != jd) return {};
  return solar_term_name(it->index);
}

} // namespace brindle
