// Lunar day texts and lunar festivals of Gregorian days, with their
// diagnostics and the converter-less path.
#include "Calendar/core/lunar_day_texts.h"

#include "Calendar/core/festival_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace brindle {
namespace {

struct DayCase {
    int y, m, d;
    const char* expected;
};

TEST(LunarDayText, MonthNameOnFirstDayElseDayName)
{
    for (const DayCase& c : {
             DayCase{2025, 1, 29, "正月"},   // lunar 2025-1-1
             DayCase{2024, 12, 1, "十一月"}, // lunar 2024-11-1
             DayCase{2024, 12, 31, "腊月"},  // lunar 2024-12-1
             DayCase{2025, 6, 25, "六月"},
             DayCase{2025, 7, 25, "六月"},    // first day of the leap sixth month: no leap mark
             DayCase{2033, 12, 22, "十一月"}, // first day of the leap eleventh month
             DayCase{2025, 1, 30, "初二"}, DayCase{2025, 2, 7, "初十"}, DayCase{2025, 2, 8, "十一"},
             DayCase{2025, 2, 17, "二十"}, DayCase{2025, 2, 18, "廿一"}, DayCase{2025, 2, 26, "廿九"},
             DayCase{2025, 2, 27, "三十"}, DayCase{1900, 1, 31, "正月"}, // first covered day
             DayCase{2101, 1, 28, "廿九"},                               // last covered day
         }) {
        EXPECT_EQ(get_lunar_day_only(c.y, c.m, c.d), QString::fromUtf8(c.expected)) << c.y << "-" << c.m << "-" << c.d;
    }
}

TEST(LunarFestival, TableFestivalsEveAndOrdinaryDays)
{
    for (const DayCase& c : {
             DayCase{2025, 1, 29, "春节"},
             DayCase{2025, 2, 12, "元宵节"},
             DayCase{2025, 5, 31, "端午节"},
             DayCase{2009, 6, 27, "端午节"}, // 5th day of the leap fifth month
             DayCase{2009, 5, 28, "端午节"},
             DayCase{2025, 8, 29, "七夕"},
             DayCase{2025, 9, 6, "中元节"},
             DayCase{2025, 10, 6, "中秋节"},
             DayCase{2025, 10, 29, "重阳节"},
             DayCase{2025, 1, 7, "腊八节"},
             DayCase{2025, 1, 22, "北方小年"},
             DayCase{2025, 1, 23, "南方小年"},
             DayCase{2025, 1, 28, "除夕"}, // 腊月 of 2024 has 29 days
             DayCase{2024, 2, 9, "除夕"},  // 腊月 of 2023 has 30 days
             DayCase{2024, 2, 8, ""},      // 腊月廿九 of a 30-day 腊月
             DayCase{2025, 1, 27, ""},
             DayCase{2025, 1, 30, ""},
             DayCase{1900, 1, 31, "春节"},
         }) {
        EXPECT_EQ(get_lunar_festival(c.y, c.m, c.d), QString::fromUtf8(c.expected)) << c.y << "-" << c.m << "-" << c.d;
    }
}

TEST(LunarFestival, EveryLunarNewYearFollowsAnEve)
{
    // Across the whole range: exactly the day before each 春节 is 除夕.
    int eves = 0;
    for (QDate d(1900, 2, 1); d < QDate(2101, 1, 28); d = d.addDays(1)) {
        const QString name = get_lunar_festival(d.year(), d.month(), d.day());
        if (name == QStringLiteral("除夕")) {
            ++eves;
            const QDate next = d.addDays(1);
            EXPECT_EQ(get_lunar_festival(next.year(), next.month(), next.day()), QStringLiteral("春节"))
                << d.toString(Qt::ISODate).toStdString();
        }
    }
    EXPECT_EQ(eves, 200); // lunar years 1900-2099 each end inside the range
}

TEST(LunarTexts, FailuresPrintOneLineAndGiveEmptyText)
{
    struct Case {
        int y, m, d;
        bool festival;
        const char* prefix;
    };
    for (const Case& c : {
             Case{2025, 2, 30, false, "农历转换失败 (2025-2-30): "},
             Case{2025, 2, 30, true, "农历节日转换失败 (2025-2-30): "},
             Case{1900, 1, 30, false, "农历转换失败 (1900-1-30): "},
             Case{2101, 1, 29, true, "农历节日转换失败 (2101-1-29): "},
             // The last covered day has no table festival, and its next day
             // lies outside the range.
             Case{2101, 1, 28, true, "农历节日转换失败 (2101-1-28): "},
         }) {
        ::testing::internal::CaptureStdout();
        const QString text = c.festival ? get_lunar_festival(c.y, c.m, c.d) : get_lunar_day_only(c.y, c.m, c.d);
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(text.isEmpty());
        const std::string prefix = c.prefix;
        EXPECT_EQ(out.compare(0, prefix.size(), prefix), 0) << out;
        EXPECT_GT(out.size(), prefix.size() + 1) << "no error text: " << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_EQ(out.back(), '\n');
    }
}

TEST(LunarTexts, WithoutConverterEmptyAndSilent)
{
    set_has_zh_date(false);
    ::testing::internal::CaptureStdout();
    const QString day = get_lunar_day_only(2025, 1, 29);
    const QString festival = get_lunar_festival(2025, 1, 29);
    const QString impossible = get_lunar_day_only(2025, 2, 30);
    const std::string out = ::testing::internal::GetCapturedStdout();
    set_has_zh_date(true);
    EXPECT_TRUE(day.isEmpty());
    EXPECT_TRUE(festival.isEmpty());
    EXPECT_TRUE(impossible.isEmpty());
    EXPECT_EQ(out, "");
    EXPECT_EQ(get_lunar_festival(2025, 1, 29), QStringLiteral("春节"));
}

TEST(FestivalTables, Contents)
{
    const auto& solar = solar_festivals();
    EXPECT_EQ(solar.size(), 15);
    for (const auto& [key, name] : {std::pair{"1-1", "元旦"},
                                    {"2-14", "情人节"},
                                    {"3-8", "妇女节"},
                                    {"3-12", "植树节"},
                                    {"4-1", "愚人节"},
                                    {"5-1", "劳动节"},
                                    {"5-4", "青年节"},
                                    {"6-1", "儿童节"},
                                    {"7-1", "建党节"},
                                    {"8-1", "建军节"},
                                    {"9-10", "教师节"},
                                    {"10-1", "国庆节"},
                                    {"10-31", "万圣节"},
                                    {"12-24", "平安夜"},
                                    {"12-25", "圣诞节"}}) {
        EXPECT_EQ(solar.value(QString::fromUtf8(key)), QString::fromUtf8(name)) << key;
    }
    EXPECT_EQ(solar_festival_name(10, 1), QStringLiteral("国庆节"));
    EXPECT_EQ(solar_festival_name(10, 2), QString());

    const auto& lunar = lunar_festivals();
    EXPECT_EQ(lunar.size(), 10);
    for (const auto& [key, name] : {std::pair{"1-1", "春节"},
                                    {"1-15", "元宵节"},
                                    {"5-5", "端午节"},
                                    {"7-7", "七夕"},
                                    {"7-15", "中元节"},
                                    {"8-15", "中秋节"},
                                    {"9-9", "重阳节"},
                                    {"12-8", "腊八节"},
                                    {"12-23", "北方小年"},
                                    {"12-24", "南方小年"}}) {
        EXPECT_EQ(lunar.value(QString::fromUtf8(key)), QString::fromUtf8(name)) << key;
    }

    const char* months[] = {"正月", "二月", "三月", "四月", "五月",   "六月",
                            "七月", "八月", "九月", "十月", "十一月", "腊月"};
    EXPECT_EQ(lunar_month_names().size(), 12);
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(lunar_month_names().value(m), QString::fromUtf8(months[m - 1]));
    EXPECT_EQ(lunar_month_name(13), QStringLiteral("13月"));
    EXPECT_EQ(lunar_day_name(31), QStringLiteral("31"));
    EXPECT_EQ(lunar_day_name(0), QStringLiteral("0"));
}

TEST(FestivalTables, DayNames)
{
    const char* names[] = {"初一", "初二", "初三", "初四", "初五", "初六", "初七", "初八", "初九", "初十",
                           "十一", "十二", "十三", "十四", "十五", "十六", "十七", "十八", "十九", "二十",
                           "廿一", "廿二", "廿三", "廿四", "廿五", "廿六", "廿七", "廿八", "廿九", "三十"};
    for (int d = 1; d <= 30; ++d)
        EXPECT_EQ(lunar_day_name(d), QString::fromUtf8(names[d - 1])) << d;
}

} // namespace
} // namespace brindle
