#include "Calendar/core/lunar_calendar.h"

#include <array>
#include <cstdint>

namespace brindle {
namespace {

// One word per lunar year 1900-2100. The tests check every month against the
// sky: it begins on the Beijing day of its new moon, and the leap months sit
// where the principal solar terms put them. The borderline new moons and the
// three months of 1914-1920 that the calendars of the time reckoned at
// Beijing's own meridian are listed there.
//   bits 0-12  month lengths in calendar order, a leap month right after the
//              month it repeats; bit set = 30 days, clear = 29 days
//   bits 13-16 the month repeated as a leap month, 0 = none
//   bits 17-22 days from 1 January to 正月初一 of the same Gregorian year
// clang-format off
constexpr std::array<std::uint32_t, 201> kYears = {
    0x3d16d2, 0x620752, 0x4c0ea5, 0x38b64a, 0x5c064b, 0x440a9b, 0x309556, 0x56056a,
    0x400b59, 0x2a5752, 0x500752, 0x3adb25, 0x600b25, 0x480a4b, 0x32b4ab, 0x5802ad,
    0x42056b, 0x2c4b69, 0x520da9, 0x3efd92, 0x640e92, 0x4c0d25, 0x36ba4d, 0x5c0a56,
    0x4602b6, 0x2e95b5, 0x5606d4, 0x400ea9, 0x2c5e92, 0x500e92, 0x3acd26, 0x5e052b,
    0x480a57, 0x32b2b6, 0x580b5a, 0x4406d4, 0x2e6ec9, 0x520749, 0x3cf693, 0x620a93,
    0x4c052b, 0x34ca5b, 0x5a0aad, 0x46056a, 0x309b55, 0x560ba4, 0x400b49, 0x2a5a93,
    0x500a95, 0x38f52d, 0x5e0536, 0x480aad, 0x34b5aa, 0x5805b2, 0x420da5, 0x2e7d4a,
    0x540d4a, 0x3d0a95, 0x600a97, 0x4c0556, 0x36cab5, 0x5a0ad5, 0x4606d2, 0x308ea5,
    0x560ea5, 0x40064a, 0x286c97, 0x4e0a9b, 0x3af55a, 0x5e056a, 0x480b69, 0x34b752,
    0x5a0b52, 0x420b25, 0x2c964b, 0x520a4b, 0x3d14ab, 0x6002ad, 0x4a056d, 0x36cb69,
    0x5c0da9, 0x460d92, 0x309d25, 0x560d25, 0x415a4d, 0x640a56, 0x4e02b6, 0x38c5b5,
    0x5e06d5, 0x480ea9, 0x34be92, 0x5a0e92, 0x440d26, 0x2c6a56, 0x500a57, 0x3d14d6,
    0x62035a, 0x4a06d5, 0x36b6c9, 0x5c0749, 0x460693, 0x2e952b, 0x54052b, 0x3e0a5b,
    0x2a555a, 0x4e056a, 0x38fb55, 0x600ba4, 0x4a0b49, 0x32ba93, 0x580a95, 0x42052d,
    0x2c8aad, 0x500ab5, 0x3d35aa, 0x6205d2, 0x4c0da5, 0x36dd4a, 0x5c0d4a, 0x460c95,
    0x30952e, 0x540556, 0x3e0ab5, 0x2a55b2, 0x5006d2, 0x38cea5, 0x5e0725, 0x48064b,
    0x32ac97, 0x560cab, 0x42055a, 0x2c6ad6, 0x520b69, 0x3d7752, 0x620b52, 0x4c0b25,
    0x36da4b, 0x5a0a4b, 0x4404ab, 0x2ea55b, 0x5405ad, 0x3e0b6a, 0x2a5b52, 0x500d92,
    0x3afd25, 0x5e0d25, 0x480a55, 0x32b4ad, 0x5804b6, 0x4005b5, 0x2c6daa, 0x520ec9,
    0x3f1e92, 0x620e92, 0x4c0d26, 0x36ca56, 0x5a0a57, 0x4404d6, 0x2e86d5, 0x540755,
    0x400749, 0x286e93, 0x4e0693, 0x38f52b, 0x5e052b, 0x460a5b, 0x32b55a, 0x58056a,
    0x420b65, 0x2c974a, 0x520b4a, 0x3d1a95, 0x620a95, 0x4a052d, 0x34caad, 0x5a0ab5,
    0x4605aa, 0x2e8ba5, 0x540da5, 0x400d4a, 0x2a7c95, 0x4e0c96, 0x38f94e, 0x5e0556,
    0x480ab5, 0x32b5b2, 0x5806d2, 0x420ea5, 0x2e8e4a, 0x50068b, 0x3b0c97, 0x6004ab,
    0x4a055b, 0x34cad6, 0x5a0b6a, 0x460752, 0x309725, 0x540b45, 0x3e0a8b, 0x28549b,
    0x4e04ab,
};
// clang-format on

constexpr int kLeapShift = 13;
constexpr int kOffsetShift = 17;

std::uint32_t word(int year)
{
    return kYears[static_cast<std::size_t>(year - LunarCalendar::FIRST_YEAR)];
}

bool in_range(int year)
{
    return year >= LunarCalendar::FIRST_YEAR && year <= LunarCalendar::LAST_YEAR;
}

int leap_of(std::uint32_t w)
{
    return static_cast<int>((w >> kLeapShift) & 0xF);
}
int month_count(std::uint32_t w)
{
    return leap_of(w) ? 13 : 12;
}
int length_at(std::uint32_t w, int index)
{
    return (w >> index) & 1U ? 30 : 29;
}

qint64 new_year_jd(int year)
{
    return QDate(year, 1, 1).toJulianDay() + static_cast<qint64>((word(year) >> kOffsetShift) & 0x3F);
}

// Position of a month in the year's sequence, -1 when the year lacks it.
int month_index(std::uint32_t w, int month, bool leap)
{
    if (month < 1 || month > 12)
        return -1;
    const int lm = leap_of(w);
    if (leap)
        return lm == month ? month : -1;
    return (lm != 0 && month > lm) ? month : month - 1;
}

} // namespace

std::optional<LunarDate> LunarCalendar::from_solar(int year, int month, int day)
{
    if (!QDate::isValid(year, month, day))
        return std::nullopt;
    return from_solar(QDate(year, month, day));
}

std::optional<LunarDate> LunarCalendar::from_solar(const QDate& date)
{
    if (!date.isValid() || date < first_day() || date > last_day())
        return std::nullopt;
    const qint64 jd = date.toJulianDay();
    int year = date.year();
    if (year > LAST_YEAR || jd < new_year_jd(year))
        --year;
    const std::uint32_t w = word(year);
    const int lm = leap_of(w);
    qint64 rest = jd - new_year_jd(year);
    for (int i = 0; i < month_count(w); ++i) {
        const int len = length_at(w, i);
        if (rest < len) {
            LunarDate out;
            out.year = year;
            out.day = static_cast<int>(rest) + 1;
            out.leap = lm != 0 && i == lm;
            out.month = (lm != 0 && i >= lm) ? i : i + 1;
            return out;
        }
        rest -= len;
    }
    return std::nullopt; // unreachable while the table's years are contiguous
}

QDate LunarCalendar::to_solar(const LunarDate& date)
{
    return to_solar(date.year, date.month, date.day, date.leap);
}

QDate LunarCalendar::to_solar(int year, int month, int day, bool leap)
{
    if (!in_range(year))
        return {};
    const std::uint32_t w = word(year);
    const int index = month_index(w, month, leap);
    if (index < 0 || day < 1 || day > length_at(w, index))
        return {};
    qint64 jd = new_year_jd(year) + day - 1;
    for (int i = 0; i < index; ++i)
        jd += length_at(w, i);
    return QDate::fromJulianDay(jd);
}

int LunarCalendar::days_in_month(int year, int month, bool leap)
{
    if (!in_range(year))
        return 0;
    const std::uint32_t w = word(year);
    const int index = month_index(w, month, leap);
    return index < 0 ? 0 : length_at(w, index);
}

int LunarCalendar::leap_month(int year)
{
    return in_range(year) ? leap_of(word(year)) : 0;
}

int LunarCalendar::days_in_year(int year)
{
    if (!in_range(year))
        return 0;
    const std::uint32_t w = word(year);
    int days = 0;
    for (int i = 0; i < month_count(w); ++i)
        days += length_at(w, i);
    return days;
}

QDate LunarCalendar::new_year(int year)
{
    return in_range(year) ? QDate::fromJulianDay(new_year_jd(year)) : QDate();
}

QDate LunarCalendar::first_day()
{
    return QDate::fromJulianDay(new_year_jd(FIRST_YEAR));
}

QDate LunarCalendar::last_day()
{
    return QDate::fromJulianDay(new_year_jd(LAST_YEAR) + days_in_year(LAST_YEAR) - 1);
}

} // namespace brindle
