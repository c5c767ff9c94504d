// Solar-term days computed from the sun's apparent longitude, checked against
// published instants and against the reference table the calendar used to
// ship, 28 of whose dates are a day off.
#include "Calendar/core/solar_terms.h"

#include "Calendar/core/solar_longitude.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>
#include <cmath>

namespace brindle {
namespace {

// The shipped reference table: per term, the month-day in the cycles whose
// 立春 falls in 2024 ... 2030 (小寒 and 大寒 fall in the next year).
struct ReferenceRow {
    const char* term;
    const char* dates[7];
};

const ReferenceRow kReference[] = {
    {"立春", {"2-4", "2-3", "2-4", "2-4", "2-4", "2-3", "2-4"}},
    {"雨水", {"2-19", "2-18", "2-19", "2-19", "2-19", "2-18", "2-19"}},
    {"惊蛰", {"3-5", "3-5", "3-6", "3-6", "3-5", "3-5", "3-6"}},
    {"春分", {"3-20", "3-20", "3-21", "3-21", "3-20", "3-20", "3-20"}},
    {"清明", {"4-4", "4-4", "4-5", "4-5", "4-4", "4-4", "4-5"}},
    {"谷雨", {"4-19", "4-20", "4-20", "4-20", "4-20", "4-20", "4-20"}},
    {"立夏", {"5-5", "5-5", "5-6", "5-6", "5-5", "5-5", "5-5"}},
    {"小满", {"5-20", "5-21", "5-21", "5-21", "5-20", "5-20", "5-21"}},
    {"芒种", {"6-5", "6-5", "6-6", "6-6", "6-5", "6-5", "6-6"}},
    {"夏至", {"6-21", "6-21", "6-21", "6-22", "6-21", "6-21", "6-21"}},
    {"小暑", {"7-6", "7-7", "7-7", "7-7", "7-6", "7-7", "7-7"}},
    {"大暑", {"7-22", "7-23", "7-23", "7-23", "7-22", "7-22", "7-23"}},
    {"立秋", {"8-7", "8-7", "8-8", "8-8", "8-7", "8-7", "8-8"}},
    {"处暑", {"8-22", "8-23", "8-23", "8-24", "8-23", "8-23", "8-23"}},
    {"白露", {"9-7", "9-7", "9-8", "9-8", "9-7", "9-7", "9-8"}},
    {"秋分", {"9-22", "9-23", "9-23", "9-23", "9-22", "9-22", "9-23"}},
    {"寒露", {"10-8", "10-8", "10-9", "10-9", "10-8", "10-8", "10-8"}},
    {"霜降", {"10-23", "10-23", "10-24", "10-24", "10-23", "10-23", "10-24"}},
    {"立冬", {"11-7", "11-7", "11-8", "11-8", "11-7", "11-7", "11-7"}},
    {"小雪", {"11-22", "11-22", "11-22", "11-22", "11-22", "11-22", "11-22"}},
    {"大雪", {"12-6", "12-7", "12-7", "12-7", "12-6", "12-7", "12-7"}},
    {"冬至", {"12-21", "12-21", "12-22", "12-22", "12-21", "12-21", "12-21"}},
    {"小寒", {"1-5", "1-5", "1-6", "1-6", "1-5", "1-5", "1-5"}},
    {"大寒", {"1-20", "1-20", "1-20", "1-20", "1-20", "1-20", "1-20"}},
};

// Reference entries whose astronomical date is the day before or after
// (Beijing time; the instant confirmed independently with PyEphem).
// clang-format off
const char* const kReferenceOffByOne[] = {
    "大暑 2025-7-23",  "雨水 2026-2-19",  "惊蛰 2026-3-6",   "春分 2026-3-21",  "立夏 2026-5-6",
    "芒种 2026-6-6",   "立秋 2026-8-8",   "白露 2026-9-8",   "寒露 2026-10-9",  "霜降 2026-10-24",
    "立冬 2026-11-8",  "小寒 2027-1-6",   "夏至 2027-6-22",  "处暑 2027-8-24",  "寒露 2027-10-9",
    "霜降 2027-10-24", "立冬 2027-11-8",  "谷雨 2028-4-20",  "处暑 2028-8-23",  "小满 2029-5-20",
    "秋分 2029-9-22",  "雨水 2030-2-19",  "惊蛰 2030-3-6",   "芒种 2030-6-6",   "立秋 2030-8-8",
    "白露 2030-9-8",   "霜降 2030-10-24", "冬至 2030-12-21",
};
// clang-format on

TEST(SolarTerms, TableAgreesWithReferenceExceptTheKnownOffDays)
{
    const auto& table = solar_terms();
    EXPECT_EQ(table.size(), 168);
    QStringList differing;
    for (int row = 0; row < 24; ++row) {
        const QString term = QString::fromUtf8(kReference[row].term);
        for (int col = 0; col < 7; ++col) {
            const QStringList md = QString::fromUtf8(kReference[row].dates[col]).split(QLatin1Char('-'));
            const int year = 2024 + col + (row >= 22 ? 1 : 0);
            const QDate ref(year, md[0].toInt(), md[1].toInt());
            const QString key = QStringLiteral("%1-%2-%3").arg(year).arg(ref.month()).arg(ref.day());
            if (table.value(key) == term)
                continue;
            differing << term + QLatin1Char(' ') + key;
            // Off by exactly one day, never missing.
            const QDate before = ref.addDays(-1), after = ref.addDays(1);
            EXPECT_TRUE(get_solar_term(before.year(), before.month(), before.day()) == term
                        || get_solar_term(after.year(), after.month(), after.day()) == term)
                << key.toStdString();
        }
    }
    QStringList expected;
    for (const char* e : kReferenceOffByOne)
        expected << QString::fromUtf8(e);
    differing.sort();
    expected.sort();
    EXPECT_EQ(differing.join(QStringLiteral(", ")).toStdString(), expected.join(QStringLiteral(", ")).toStdString());
}

TEST(SolarTerms, CycleOrderAndRange)
{
    // Walking the days of the range meets the 24 names in cycle order, seven times.
    QStringList seen;
    for (QDate d(2023, 12, 1); d <= QDate(2031, 3, 1); d = d.addDays(1)) {
        const QString name = get_solar_term(d.year(), d.month(), d.day());
        if (!name.isEmpty())
            seen << name;
    }
    ASSERT_EQ(seen.size(), 168);
    for (int i = 0; i < 168; ++i)
        EXPECT_EQ(seen[i], solar_term_name(i % 24)) << i;

    EXPECT_EQ(get_solar_term(2024, 2, 4), QStringLiteral("立春"));
    EXPECT_EQ(get_solar_term(2025, 1, 5), QStringLiteral("小寒"));
    EXPECT_EQ(get_solar_term(2031, 1, 20), QStringLiteral("大寒"));
    EXPECT_EQ(get_solar_term(2025, 7, 22), QStringLiteral("大暑"));
    EXPECT_EQ(get_solar_term(2030, 12, 22), QStringLiteral("冬至"));
    for (const auto& [y, m, d] : {std::tuple{2024, 1, 6},
                                  {2024, 1, 20},
                                  {2031, 2, 4},
                                  {2025, 2, 30},
                                  {2025, 7, 23},
                                  {2025, 13, 1},
                                  {0, 0, 0}}) {
        const QString name = get_solar_term(y, m, d);
        EXPECT_TRUE(name.isEmpty()) << y << "-" << m << "-" << d;
    }
    EXPECT_TRUE(solar_terms().contains(QStringLiteral("2025-10-8")));
    EXPECT_FALSE(solar_terms().contains(QStringLiteral("2025-10-08")));
}

TEST(SolarLongitude, EquinoxesAndSolsticesOf2024)
{
    // Published instants (UTC) of the 2024 equinoxes and solstices.
    struct Case {
        double degrees;
        QDateTime utc;
    };
    const QTimeZone utc = QTimeZone::utc();
    for (const Case& c : {Case{0, QDateTime(QDate(2024, 3, 20), QTime(3, 6), utc)},
                          Case{90, QDateTime(QDate(2024, 6, 20), QTime(20, 51), utc)},
                          Case{180, QDateTime(QDate(2024, 9, 22), QTime(12, 44), utc)},
                          Case{270, QDateTime(QDate(2024, 12, 21), QTime(9, 21), utc)}}) {
        const double expected_jd =
            static_cast<double>(c.utc.date().toJulianDay()) - 0.5 + c.utc.time().msecsSinceStartOfDay() / 86400000.0;
        const double jd = SolarLongitude::crossing_jd_ut(c.degrees, expected_jd - 5);
        EXPECT_NEAR((jd - expected_jd) * 1440.0, 0.0, 1.5) << c.degrees; // minutes
        EXPECT_NEAR(
            std::remainder(SolarLongitude::apparent_degrees(jd + SolarLongitude::delta_t_seconds(2024.5) / 86400)
                               - c.degrees,
                           360.0),
            0.0, 1e-4);
    }
}

} // namespace
} // namespace brindle
