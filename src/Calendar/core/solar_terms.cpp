#include "Calendar/core/solar_terms.h"

#include "Calendar/core/solar_longitude.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

namespace brindle {
namespace {

constexpr int kFirstCycle = 2024; // the year of the first cycle's 立春
constexpr int kCycles = 7;
constexpr int kTermsPerCycle = 24;
constexpr double kBeijingOffsetDays = 8.0 / 24.0;

struct TermDay {
    qint64 julian_day; // Beijing civil date
    int index;         // 0 = 立春 ... 23 = 大寒
};

using SolarCycleDays = std::array<TermDay, kTermsPerCycle>;

SolarCycleDays compute_solar_cycle(int cycle)
{
    SolarCycleDays out{};
    // 立春 is at 315°, each later term 15° further, about 15.2 days apart.
    const double start = static_cast<double>(QDate(kFirstCycle + cycle, 2, 4).toJulianDay()) - 0.5;
    for (int i = 0; i < kTermsPerCycle; ++i) {
        const double degrees = std::fmod(315.0 + 15.0 * i, 360.0);
        const double jd_ut = SolarLongitude::crossing_jd_ut(degrees, start + 15.2184 * i);
        out[static_cast<std::size_t>(i)] = {static_cast<qint64>(std::floor(jd_ut + kBeijingOffsetDays + 0.5)), i};
    }
    return out;
}

// Each cycle is computed on its first use: a month needs one or two of them,
// and the seven together cost milliseconds at start-up.
const SolarCycleDays& solar_cycle_days(int cycle)
{
    static std::array<std::once_flag, kCycles> once;
    static std::array<SolarCycleDays, kCycles> cycles;
    const auto i = static_cast<std::size_t>(cycle);
    std::call_once(once[i], [&] { cycles[i] = compute_solar_cycle(cycle); });
    return cycles[i];
}

} // namespace

QString solar_term_name(int index)
{
    // clang-format off
  static const std::array<QString, kTermsPerCycle> names = {
      QStringLiteral("立春"), QStringLiteral("雨水"), QStringLiteral("惊蛰"), QStringLiteral("春分"),
      QStringLiteral("清明"), QStringLiteral("谷雨"), QStringLiteral("立夏"), QStringLiteral("小满"),
      QStringLiteral("芒种"), QStringLiteral("夏至"), QStringLiteral("小暑"), QStringLiteral("大暑"),
      QStringLiteral("立秋"), QStringLiteral("处暑"), QStringLiteral("白露"), QStringLiteral("秋分"),
      QStringLiteral("寒露"), QStringLiteral("霜降"), QStringLiteral("立冬"), QStringLiteral("小雪"),
      QStringLiteral("大雪"), QStringLiteral("冬至"), QStringLiteral("小寒"), QStringLiteral("大寒"),
  };
    // clang-format on
    if (index < 0 || index >= kTermsPerCycle)
        return {};
    return names[static_cast<std::size_t>(index)];
}

const QMap<QString, QString>& solar_terms()
{
    static const QMap<QString, QString> table = [] {
        QMap<QString, QString> out;
        for (int cycle = 0; cycle < kCycles; ++cycle)
            for (const TermDay& t : solar_cycle_days(cycle)) {
                const QDate d = QDate::fromJulianDay(t.julian_day);
                out.insert(QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month()).arg(d.day()),
                           solar_term_name(t.index));
            }
        return out;
    }();
    return table;
}

QString get_solar_term(int year, int month, int day)
{
    if (!QDate::isValid(year, month, day))
        return {};
    const qint64 jd = QDate(year, month, day).toJulianDay();
    // A day belongs to the cycle of its year, or to the one before if it comes
    // before that year's 立春, which always falls on 3, 4 or 5 February.
    const bool after_li_chun = month > 2 || (month == 2 && day > 5);
    const bool before_li_chun = month == 1 || (month == 2 && day < 3);
    const int first = year - kFirstCycle - (after_li_chun ? 0 : 1);
    const int last = year - kFirstCycle - (before_li_chun ? 1 : 0);
    for (int cycle = first; cycle <= last; ++cycle) {
        if (cycle < 0 || cycle >= kCycles)
            continue;
        const SolarCycleDays& days = solar_cycle_days(cycle);
        const auto it = std::lower_bound(days.begin(), days.end(), jd,
                                         [](const TermDay& t, qint64 value) { return t.julian_day < value; });
        if (it != days.end() && it->julian_day == jd)
            return solar_term_name(it->index);
    }
    return {};
}

} // namespace brindle
