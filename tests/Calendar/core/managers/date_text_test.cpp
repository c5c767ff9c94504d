#include "Calendar/core/date_text.h"

#include <gtest/gtest.h>

using namespace brindle;

namespace {

TEST(DateText, ParsesTheFileFormsOnly)
{
    struct Case {
        const char* text;
        std::optional<QDate> date;
    };
    const Case cases[] = {
        {"2025-01-05", QDate(2025, 1, 5)},
        {"2025-1-5", QDate(2025, 1, 5)},
        {"2024-02-29", QDate(2024, 2, 29)},
        {"2025-02-29", std::nullopt},
        {"2025-13-01", std::nullopt},
        {"2025-00-10", std::nullopt},
        {"25-01-05", std::nullopt},
        {"2025-001-05", std::nullopt},
        {"2025-01-05 ", std::nullopt},
        {"2025/01/05", std::nullopt},
        {"", std::nullopt},
        {"２０２５-01-05", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_ymd(c.text), c.date) << c.text;
}

TEST(DateText, ParsesDateAndMinute)
{
    EXPECT_EQ(parse_ymd_hm("2024-05-01 9:05"), (DateMinute{QDate(2024, 5, 1), 9, 5}));
    EXPECT_EQ(parse_ymd_hm("2024-05-01 23:59"), (DateMinute{QDate(2024, 5, 1), 23, 59}));
    for (const char* bad : {"2024-05-01 24:00", "2024-05-01 10:60", "2024-05-01", "2024-05-01 10:00:00",
                            "2024-05-01T10:00", "2024-05-01  10:00"})
        EXPECT_EQ(parse_ymd_hm(bad), std::nullopt) << bad;
}

TEST(DateText, FormatsPadded)
{
    EXPECT_EQ(format_ymd(QDate(2025, 1, 5)), "2025-01-05");
    EXPECT_EQ(format_ymd(QDate(987, 12, 31)), "0987-12-31");
    EXPECT_EQ(format_hm(QTime(7, 3)), "07:03");
    EXPECT_EQ(format_ymd_hms(QDateTime(QDate(2025, 3, 1), QTime(10, 2, 9))), "2025-03-01 10:02:09");
    EXPECT_EQ(weekday_mon0(QDate(2025, 1, 6)), 0);
    EXPECT_EQ(weekday_mon0(QDate(2025, 1, 5)), 6);
}

} // namespace
