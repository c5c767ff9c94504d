// The converter's table against the sky: every lunar month begins on the
// Beijing (UTC+8) day of its new moon, the month holding the winter solstice
// is the eleventh, and in a year of thirteen months the first month without a
// principal solar term is the leap one. Every day of the range is converted
// both ways and compared with the calendar built here from the new moons and
// the sun.
#include "Calendar/core/lunar_calendar.h"

#include "Calendar/core/lunar/moon_longitude.h"
#include "Calendar/core/solar_longitude.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace brindle {
namespace {

constexpr double kBeijingOffsetDays = 8.0 / 24.0;
constexpr double kSecondsPerDay = 86400.0;
constexpr double kSynodicMonth = 29.530588861;
// Mean new moon of 2000-01-06 (Julian Ephemeris Day), the origin of the count.
constexpr double kMeanNewMoon2000 = 2451550.09766;

// New moons within a minute of Beijing midnight: the series and the
// extrapolated TT - UT cannot tell the day, so the day is chosen here.
struct BorderlineNewMoon {
    QDate computed_day; // the Beijing day the computation here gives
    QDate chosen_day;
    const char* why;
};

const BorderlineNewMoon kBorderlineNewMoons[] = {
    {QDate(2057, 9, 28), QDate(2057, 9, 29),
     "computed 2 s before midnight (PyEphem: 10 s before), both with TT - UT extrapolated to about 107 s; "
     "the earth has lately turned faster than that extrapolation (it overshoots by 5 s already in 2025), "
     "a few seconds less put the instant after midnight, where the modern ephemeris predictions place it: "
     "九月 begins 9-29"},
    {QDate(2097, 8, 7), QDate(2097, 8, 7),
     "computed 26 s before midnight (PyEphem: 42 s before); TT - UT so far ahead is uncertain by more, "
     "the day stays where both computations and the published tables put it"},
};

// The calendars of 1912-1928 were reckoned for Beijing's own meridian
// (116°25' E, UTC+7:45:40), where midnight comes 14 min 20 s after midnight
// UTC+8: these new moons, minutes after midnight UTC+8, fell on the previous
// day there, and the published calendars begin these months on it.
constexpr double kBeijingMeridianLagSeconds = 14 * 60 + 20;
const QDate kMeridianMonthStarts[] = {QDate(1914, 11, 17), QDate(1916, 2, 3), QDate(1920, 11, 10)};

// An instant (Julian Day, UT) with its Beijing day and time of day.
struct BeijingInstant {
    double jd_ut;
    qint64 beijing_day;
    double seconds_after_midnight; // Beijing time, 0 .. 86400
};

BeijingInstant beijing_instant(double jd_ut)
{
    const double local = jd_ut + 0.5 + kBeijingOffsetDays;
    const double day = std::floor(local);
    return {jd_ut, static_cast<qint64>(day), (local - day) * kSecondsPerDay};
}

BeijingInstant new_moon_near(double jd_ut_guess)
{
    return beijing_instant(MoonLongitude::new_moon_jd_ut(jd_ut_guess));
}

double seconds_to_midnight(const BeijingInstant& m)
{
    return std::min(m.seconds_after_midnight, kSecondsPerDay - m.seconds_after_midnight);
}

std::string iso(qint64 jd)
{
    return QDate::fromJulianDay(jd).toString(Qt::ISODate).toStdString();
}

struct AstronomicalMonth {
    qint64 first_day = 0; // Julian Day of 初一
    int year = 0;
    int number = 0;
    bool leap = false;
};

struct PrincipalTerm {
    qint64 beijing_day;
    double seconds_after_midnight;
    double seconds_to_midnight;
    bool winter_solstice;
};

// The principal solar terms (the sun at a multiple of 30°) from the winter
// solstice of 1899 on.
std::vector<PrincipalTerm> principal_terms(double to_jd)
{
    std::vector<PrincipalTerm> terms;
    double guess = QDate(1899, 12, 22).toJulianDay();
    for (int i = 0; guess < to_jd; ++i) {
        const double jd = SolarLongitude::crossing_jd_ut(std::fmod(270.0 + 30.0 * i, 360.0), guess);
        const BeijingInstant instant = beijing_instant(jd);
        terms.push_back(
            {instant.beijing_day, instant.seconds_after_midnight, seconds_to_midnight(instant), i % 12 == 0});
        guess = jd + 30.4369;
    }
    return terms;
}

class LunarCalendarSky : public ::testing::Test {
protected:
    static void SetUpTestSuite() { build(); }

    // The new moons from late 1899 to early 2102 and the months they begin,
    // numbered by the principal terms.
    static void build()
    {
        const double from = QDate(1899, 11, 1).toJulianDay();
        const double to = QDate(2102, 1, 31).toJulianDay();
        std::map<qint64, QDate> chosen;
        for (const BorderlineNewMoon& b : kBorderlineNewMoons)
            chosen[b.computed_day.toJulianDay()] = b.chosen_day;
        for (const QDate& d : kMeridianMonthStarts)
            chosen[d.toJulianDay() + 1] = d;

        std::vector<qint64> starts;
        const auto first_k = static_cast<int>(std::floor((from - kMeanNewMoon2000) / kSynodicMonth));
        for (int k = first_k;; ++k) {
            const BeijingInstant m = new_moon_near(kMeanNewMoon2000 + k * kSynodicMonth);
            if (m.jd_ut < from)
                continue;
            if (m.jd_ut > to)
                break;
            new_moons_.push_back(m);
            const auto it = chosen.find(m.beijing_day);
            starts.push_back(it == chosen.end() ? m.beijing_day : it->second.toJulianDay());
        }

        std::vector<bool> has_term(starts.size() - 1, false);
        std::vector<bool> has_solstice(starts.size() - 1, false);
        terms_ = principal_terms(to);
        for (const PrincipalTerm& term : terms_) {
            for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
                if (term.beijing_day < starts[i] || term.beijing_day >= starts[i + 1])
                    continue;
                has_term[i] = true;
                if (term.winter_solstice)
                    has_solstice[i] = true;
            }
        }

        std::vector<std::size_t> elevenths;
        for (std::size_t i = 0; i < has_solstice.size(); ++i)
            if (has_solstice[i])
                elevenths.push_back(i);
        for (std::size_t e = 0; e + 1 < elevenths.size(); ++e) {
            const std::size_t a = elevenths[e], b = elevenths[e + 1];
            bool leap_due = b - a == 13;
            int number = 11;
            months_.push_back({starts[a], 0, 11, false});
            for (std::size_t i = a + 1; i < b; ++i) {
                if (leap_due && !has_term[i]) {
                    months_.push_back({starts[i], 0, number, true});
                    leap_due = false;
                } else {
                    number = number % 12 + 1;
                    months_.push_back({starts[i], 0, number, false});
                }
            }
        }
        months_.push_back({starts[elevenths.back()], 0, 11, false});
        // A lunar year is named after the Gregorian year in which its 正月 begins.
        int year = 0;
        for (AstronomicalMonth& m : months_) {
            if (m.number == 1 && !m.leap)
                year = QDate::fromJulianDay(m.first_day).year();
            m.year = year;
        }
        for (AstronomicalMonth& m : months_) {
            if (m.year != 0)
                break;
            m.year = QDate::fromJulianDay(months_.front().first_day).year();
        }
    }

    // The month holding a day, from the astronomical calendar.
    static const AstronomicalMonth* month_of(qint64 jd)
    {
        const auto next =
            std::upper_bound(months_.begin(), months_.end(), jd,
                             [](qint64 value, const AstronomicalMonth& m) { return value < m.first_day; });
        if (next == months_.begin() || next == months_.end())
            return nullptr;
        return &*(next - 1);
    }

    static std::vector<BeijingInstant> new_moons_;
    static std::vector<PrincipalTerm> terms_;
    static std::vector<AstronomicalMonth> months_;
};
std::vector<BeijingInstant> LunarCalendarSky::new_moons_;
std::vector<PrincipalTerm> LunarCalendarSky::terms_;
std::vector<AstronomicalMonth> LunarCalendarSky::months_;

TEST(MoonLongitude, MatchesPublishedPositionsAndNewMoons)
{
    // 1992-04-12 0h TT: apparent longitude 133.167265° (the published worked
    // example of this series; the nutation here is abridged).
    EXPECT_NEAR(MoonLongitude::apparent_degrees(2448724.5), 133.167265, 0.0002);
    // New moons, Beijing time, as an independent ephemeris (PyEphem) gives them.
    const QTimeZone beijing(8 * 3600);
    const QDateTime published[] = {
        QDateTime(QDate(2000, 1, 7), QTime(2, 13, 39), beijing),
        QDateTime(QDate(2024, 4, 9), QTime(2, 20, 49), beijing),
        QDateTime(QDate(1916, 2, 4), QTime(0, 5, 15), beijing),
        QDateTime(QDate(1933, 7, 23), QTime(0, 3, 2), beijing),
        QDateTime(QDate(1954, 11, 25), QTime(20, 30, 22), beijing),
        QDateTime(QDate(1956, 12, 2), QTime(16, 12, 31), beijing),
        QDateTime(QDate(1978, 9, 3), QTime(0, 8, 53), beijing),
    };
    for (const QDateTime& expected : published) {
        SCOPED_TRACE(expected.toString(Qt::ISODate).toStdString());
        const double expected_jd = 2440587.5 + expected.toSecsSinceEpoch() / kSecondsPerDay;
        const double jd = MoonLongitude::new_moon_jd_ut(expected_jd + 3);
        EXPECT_NEAR((jd - expected_jd) * kSecondsPerDay, 0.0, 30.0);
    }
}

TEST_F(LunarCalendarSky, NewMoonsNearMidnightAreTheListedOnes)
{
    std::vector<qint64> near_midnight;
    for (const BeijingInstant& m : new_moons_)
        if (seconds_to_midnight(m) < 60)
            near_midnight.push_back(m.beijing_day);
    std::vector<qint64> listed;
    for (const BorderlineNewMoon& b : kBorderlineNewMoons)
        listed.push_back(b.computed_day.toJulianDay());
    std::vector<std::string> got, want;
    for (qint64 d : near_midnight)
        got.push_back(iso(d));
    for (qint64 d : listed)
        want.push_back(iso(d));
    EXPECT_EQ(got, want);
}

TEST_F(LunarCalendarSky, BorderlineMonthsBeginOnTheChosenDay)
{
    for (const BorderlineNewMoon& b : kBorderlineNewMoons) {
        SCOPED_TRACE(b.why);
        const auto first = LunarCalendar::from_solar(b.chosen_day);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->day, 1);
        const auto before = LunarCalendar::from_solar(b.chosen_day.addDays(-1));
        ASSERT_TRUE(before);
        EXPECT_NE(before->day, 1);
    }
}

TEST_F(LunarCalendarSky, NoPrincipalTermNearMidnightDecidesAMonth)
{
    // A principal term within a minute of midnight could belong to either day;
    // it must not matter: both days lie in the same month.
    for (const PrincipalTerm& term : terms_) {
        if (term.seconds_to_midnight >= 60)
            continue;
        SCOPED_TRACE(iso(term.beijing_day));
        const qint64 other = term.beijing_day + (term.seconds_after_midnight < 43200 ? -1 : 1);
        const AstronomicalMonth* here = month_of(term.beijing_day);
        const AstronomicalMonth* there = month_of(other);
        ASSERT_NE(here, nullptr);
        EXPECT_EQ(here, there);
    }
}

TEST_F(LunarCalendarSky, MeridianMonthsAreMinutesAfterMidnightUtc8)
{
    for (const QDate& d : kMeridianMonthStarts) {
        SCOPED_TRACE(d.toString(Qt::ISODate).toStdString());
        bool found = false;
        for (const BeijingInstant& m : new_moons_) {
            if (m.beijing_day != d.toJulianDay() + 1)
                continue;
            found = true;
            EXPECT_GT(m.seconds_after_midnight, 60.0);
            EXPECT_LT(m.seconds_after_midnight, kBeijingMeridianLagSeconds - 60.0);
        }
        EXPECT_TRUE(found);
    }
}

TEST_F(LunarCalendarSky, AstronomicalCalendarSpansTheRange)
{
    const AstronomicalMonth* first = month_of(QDate(1900, 1, 31).toJulianDay());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(QDate::fromJulianDay(first->first_day), QDate(1900, 1, 31));
    EXPECT_EQ(first->number, 1);
    EXPECT_FALSE(first->leap);
    const AstronomicalMonth* after = month_of(QDate(2101, 1, 29).toJulianDay());
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(QDate::fromJulianDay(after->first_day), QDate(2101, 1, 29));
    EXPECT_EQ(after->year, 2101);
    EXPECT_EQ(after->number, 1);
}

TEST_F(LunarCalendarSky, EveryDayConvertsBothWaysAsTheSkySays)
{
    ASSERT_EQ(LunarCalendar::first_day(), QDate(1900, 1, 31));
    ASSERT_EQ(LunarCalendar::last_day(), QDate(2101, 1, 28));
    int mismatches = 0;
    for (QDate day = LunarCalendar::first_day(); day <= LunarCalendar::last_day(); day = day.addDays(1)) {
        const AstronomicalMonth* m = month_of(day.toJulianDay());
        ASSERT_NE(m, nullptr) << day.toString(Qt::ISODate).toStdString();
        const LunarDate expected{m->year, m->number, static_cast<int>(day.toJulianDay() - m->first_day) + 1, m->leap};
        const auto got = LunarCalendar::from_solar(day);
        const QDate back = LunarCalendar::to_solar(expected);
        if (got && *got == expected && back == day)
            continue;
        if (++mismatches <= 10) {
            ADD_FAILURE() << day.toString(Qt::ISODate).toStdString() << " expected " << expected.year << "-"
                          << expected.month << "-" << expected.day << (expected.leap ? " leap" : "") << " got "
                          << (got ? std::to_string(got->year) + "-" + std::to_string(got->month) + "-"
                                      + std::to_string(got->day) + (got->leap ? " leap" : "")
                                  : std::string("nothing"))
                          << ", back " << back.toString(Qt::ISODate).toStdString();
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(LunarCalendarSky, YearQueriesAgreeWithTheSky)
{
    for (std::size_t i = 0; i + 1 < months_.size(); ++i) {
        const AstronomicalMonth& m = months_[i];
        if (m.year < LunarCalendar::FIRST_YEAR || m.year > LunarCalendar::LAST_YEAR)
            continue;
        SCOPED_TRACE(std::to_string(m.year) + "-" + std::to_string(m.number) + (m.leap ? " leap" : ""));
        const int length = static_cast<int>(months_[i + 1].first_day - m.first_day);
        EXPECT_EQ(LunarCalendar::days_in_month(m.year, m.number, m.leap), length);
        if (m.number == 1 && !m.leap)
            EXPECT_EQ(LunarCalendar::new_year(m.year).toJulianDay(), m.first_day);
        if (m.leap)
            EXPECT_EQ(LunarCalendar::leap_month(m.year), m.number);
    }
    for (int year = LunarCalendar::FIRST_YEAR; year <= LunarCalendar::LAST_YEAR; ++year) {
        SCOPED_TRACE(year);
        const qint64 next = year < LunarCalendar::LAST_YEAR ? LunarCalendar::new_year(year + 1).toJulianDay()
                                                            : LunarCalendar::last_day().toJulianDay() + 1;
        EXPECT_EQ(LunarCalendar::days_in_year(year), next - LunarCalendar::new_year(year).toJulianDay());
        const int leap = LunarCalendar::leap_month(year);
        for (int month = 1; month <= 12; ++month)
            if (month != leap)
                EXPECT_EQ(LunarCalendar::days_in_month(year, month, true), 0) << month;
    }
}

TEST(LunarCalendar, MendedMonthsBeginOnTheirNewMoon)
{
    struct Case {
        LunarDate first;
        QDate day;
    };
    for (const Case& c :
         {Case{{1933, 6, 1, false}, QDate(1933, 7, 23)}, Case{{1954, 11, 1, false}, QDate(1954, 11, 25)},
          Case{{1956, 11, 1, false}, QDate(1956, 12, 2)}, Case{{1978, 8, 1, false}, QDate(1978, 9, 3)},
          Case{{2057, 9, 1, false}, QDate(2057, 9, 29)}}) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(LunarCalendar::to_solar(c.first), c.day);
        EXPECT_EQ(LunarCalendar::from_solar(c.day), c.first);
    }
    // The day before 六月 of 1933 is the 30th of the leap fifth month.
    EXPECT_EQ(LunarCalendar::from_solar(1933, 7, 22), (LunarDate{1933, 5, 30, true}));
}

TEST(LunarCalendar, RangeEnds)
{
    EXPECT_EQ(LunarCalendar::first_day(), QDate(1900, 1, 31));
    EXPECT_EQ(LunarCalendar::last_day(), QDate(2101, 1, 28));
    EXPECT_EQ(LunarCalendar::from_solar(1900, 1, 31), (LunarDate{1900, 1, 1, false}));
    EXPECT_EQ(LunarCalendar::from_solar(2101, 1, 28), (LunarDate{2100, 12, 29, false}));
    EXPECT_FALSE(LunarCalendar::from_solar(1900, 1, 30));
    EXPECT_FALSE(LunarCalendar::from_solar(2101, 1, 29));
    EXPECT_FALSE(LunarCalendar::from_solar(QDate()));
    EXPECT_EQ(LunarCalendar::to_solar(1900, 1, 1), QDate(1900, 1, 31));
    EXPECT_EQ(LunarCalendar::to_solar(2100, 12, 29), QDate(2101, 1, 28));
    EXPECT_FALSE(LunarCalendar::to_solar(1899, 12, 29).isValid());
    EXPECT_FALSE(LunarCalendar::to_solar(2101, 1, 1).isValid());
    EXPECT_EQ(LunarCalendar::leap_month(1899), 0);
    EXPECT_EQ(LunarCalendar::days_in_year(2101), 0);
    EXPECT_FALSE(LunarCalendar::new_year(2101).isValid());
}

TEST(LunarCalendar, NonexistentLunarDatesAreInvalid)
{
    // 2025: 正月 has 30 days, 腊月 of 2024 has 29, the leap month is the sixth.
    ASSERT_EQ(LunarCalendar::days_in_month(2024, 12), 29);
    ASSERT_EQ(LunarCalendar::leap_month(2025), 6);
    struct Case {
        int year, month, day;
        bool leap;
    };
    for (const Case& c :
         {Case{2024, 12, 30, false}, Case{2025, 5, 1, true}, Case{2025, 6, 0, true}, Case{2025, 13, 1, false},
          Case{2025, 0, 1, false}, Case{2025, 1, 31, false}, Case{2025, 1, -1, false}}) {
        EXPECT_FALSE(LunarCalendar::to_solar(c.year, c.month, c.day, c.leap).isValid())
            << c.year << "-" << c.month << "-" << c.day << (c.leap ? " leap" : "");
    }
    EXPECT_FALSE(LunarCalendar::from_solar(2025, 2, 30));
    EXPECT_EQ(LunarCalendar::days_in_month(2025, 13), 0);
}

TEST(LunarCalendar, KnownDates)
{
    EXPECT_EQ(LunarCalendar::to_solar(2025, 1, 1), QDate(2025, 1, 29));
    EXPECT_EQ(LunarCalendar::from_solar(2025, 1, 28), (LunarDate{2024, 12, 29, false}));
    EXPECT_EQ(LunarCalendar::from_solar(2024, 2, 9), (LunarDate{2023, 12, 30, false}));
    // The leap sixth month of 2025 begins on 2025-07-25.
    EXPECT_EQ(LunarCalendar::to_solar(2025, 6, 1, true), QDate(2025, 7, 25));
    EXPECT_EQ(LunarCalendar::from_solar(2025, 7, 25), (LunarDate{2025, 6, 1, true}));
    EXPECT_EQ(LunarCalendar::to_solar(2025, 7, 1), QDate(2025, 8, 23));
}

} // namespace
} // namespace brindle
