#include "Calendar/core/date_text.h"
#include "Calendar/core/repeat_dates.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace brindle;

namespace {

QStringList as_list(const std::vector<QString>& dates)
{
    return QStringList(dates.begin(), dates.end());
}

struct ListCase {
    const char* name;
    const char* start;
    const char* type;
    Json value;
    const char* end;
    std::optional<int> max_count;
    QStringList expected;
};

class RepeatDatesList : public ::testing::TestWithParam<ListCase> { };

TEST_P(RepeatDatesList, ProducesTheRuleDates)
{
    const ListCase& c = GetParam();
    EXPECT_EQ(as_list(get_repeat_dates(QString::fromUtf8(c.start), QString::fromUtf8(c.type), c.value,
                                       QString::fromUtf8(c.end), c.max_count)),
              c.expected);
}

const QStringList kMonthly31 = {"2025-01-31", "2025-03-31", "2025-05-31", "2025-07-31",
                                "2025-08-31", "2025-10-31", "2025-12-31"};

INSTANTIATE_TEST_SUITE_P(
    Rules, RepeatDatesList,
    ::testing::Values(
        ListCase{"none_keeps_start_text", "2025-1-5", "none", nullptr, "", {}, {"2025-1-5"}},
        ListCase{"empty_start_kept", "", "daily", 1, "2025-02-02", {}, {""}},
        ListCase{"daily_end_inclusive",
                 "2025-01-30",
                 "daily",
                 1,
                 "2025-02-02",
                 {},
                 {"2025-01-30", "2025-01-31", "2025-02-01", "2025-02-02"}},
        ListCase{"daily_step_two",
                 "2025-01-01",
                 "daily",
                 2,
                 "2025-01-07",
                 {},
                 {"2025-01-01", "2025-01-03", "2025-01-05", "2025-01-07"}},
        ListCase{"one_digit_input_padded_output",
                 "2025-1-30",
                 "daily",
                 1,
                 "2025-2-1",
                 {},
                 {"2025-01-30", "2025-01-31", "2025-02-01"}},
        ListCase{
            "weekly_monday", "2025-01-01", "weekly", 0, "2025-01-20", {}, {"2025-01-06", "2025-01-13", "2025-01-20"}},
        ListCase{"monthly_31_skips_short_months", "2025-01-31", "monthly_by_date", 31, "2025-12-31", {}, kMonthly31},
        ListCase{
            "monthly_29_non_leap", "2025-01-29", "monthly_by_date", 29, "2025-03-31", {}, {"2025-01-29", "2025-03-29"}},
        ListCase{"monthly_29_leap",
                 "2024-01-29",
                 "monthly_by_date",
                 29,
                 "2024-03-31",
                 {},
                 {"2024-01-29", "2024-02-29", "2024-03-29"}},
        ListCase{"monthly_before_start_left_out",
                 "2025-01-20",
                 "monthly_by_date",
                 5,
                 "2025-04-30",
                 {},
                 {"2025-02-05", "2025-03-05", "2025-04-05"}},
        ListCase{"monthly_text_value_uses_start_day",
                 "2025-01-20",
                 "monthly_by_date",
                 "x",
                 "2025-03-31",
                 {},
                 {"2025-01-20", "2025-02-20", "2025-03-20"}},
        ListCase{"monthly_null_value_uses_start_day",
                 "2025-01-20",
                 "monthly_by_date",
                 nullptr,
                 "2025-02-28",
                 {},
                 {"2025-01-20", "2025-02-20"}},
        ListCase{"daily_end_before_start", "2025-02-01", "daily", 1, "2025-01-01", {}, {}},
        ListCase{"weekly_end_before_start", "2025-02-01", "weekly", 1, "2025-01-01", {}, {}},
        ListCase{"monthly_end_before_start", "2025-02-01", "monthly_by_date", 1, "2025-01-01", {}, {}},
        ListCase{"other_type_nothing", "2025-01-01", "hourly", 1, "2025-01-05", {}, {}},
        ListCase{"weekly_non_weekday_nothing", "2025-01-01", "weekly", "Mon", "2025-03-01", {}, {}},
        ListCase{"max_count_daily", "2025-01-01", "daily", 1, "", 3, {"2025-01-01", "2025-01-02", "2025-01-03"}},
        ListCase{"max_count_weekly_spends_search_days", "2025-01-04", "weekly", 0, "", 3, {"2025-01-06"}},
        ListCase{"max_count_zero_is_no_limit",
                 "2025-01-30",
                 "daily",
                 1,
                 "2025-02-01",
                 0,
                 {"2025-01-30", "2025-01-31", "2025-02-01"}},
        ListCase{"daily_step_zero_nothing", "2025-01-01", "daily", 0, "", {}, {}},
        ListCase{"daily_step_negative_nothing", "2025-01-01", "daily", -2, "2025-12-31", {}, {}},
        ListCase{"monthly_day_zero_nothing", "2025-01-01", "monthly_by_date", 0, "", {}, {}},
        ListCase{"monthly_day_32_nothing", "2025-01-01", "monthly_by_date", 32, "", {}, {}},
        ListCase{"weekly_value_seven_nothing", "2025-01-01", "weekly", 7, "", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RepeatDates, OpenEndStopsAtTheHorizonPastTheQueriedDate)
{
    const auto dates = get_repeat_dates("2025-01-01", "daily", 1, "", std::nullopt, QDate(2025, 1, 10));
    ASSERT_EQ(dates.size(), 10u);
    EXPECT_EQ(dates.back(), "2025-01-10");

    const auto weekly = get_repeat_dates("2025-01-01", "weekly", 2, "", std::nullopt, QDate(2025, 1, 31));
    EXPECT_EQ(as_list(weekly), QStringList({"2025-01-01", "2025-01-08", "2025-01-15", "2025-01-22", "2025-01-29"}));
}

TEST(RepeatDates, AnEndDateIsNotCutByTheHorizon)
{
    const auto dates = get_repeat_dates("2025-01-01", "daily", 1, "2025-01-05", std::nullopt, QDate(2025, 1, 2));
    EXPECT_EQ(dates.size(), 5u);
}

TEST(RepeatDates, OpenEndWithoutHorizonIsBounded)
{
    const auto dates = get_repeat_dates("2025-01-01", "weekly", 2, "");
    ASSERT_FALSE(dates.empty());
    EXPECT_LE(*parse_ymd(dates.back()), QDate(2025 + kRepeatSpanYears, 1, 1));
    EXPECT_GT(*parse_ymd(dates.back()), QDate(2025 + kRepeatSpanYears - 1, 12, 1));
}

TEST(RepeatDates, BadInputThrows)
{
    EXPECT_THROW(get_repeat_dates("2025-13-01", "daily", 1, "2025-12-31"), std::invalid_argument);
    EXPECT_THROW(get_repeat_dates("2025-02-30", "weekly", 1, ""), std::invalid_argument);
    EXPECT_THROW(get_repeat_dates("2025-01-01", "daily", 1, "someday"), std::invalid_argument);
    EXPECT_THROW(get_repeat_dates("2025-01-01", "daily", nullptr, "2025-02-01"), std::invalid_argument);
    EXPECT_THROW(repeat_dates_contain("2025/01/01", "weekly", 1, "", "2025-01-01"), std::invalid_argument);
}

// The membership test must agree with the expanded list for every rule shape.
TEST(RepeatDates, MembershipAgreesWithExpansion)
{
    struct Rule {
        const char* start;
        const char* type;
        Json value;
        const char* end;
    };
    const Rule rules[] = {
        {"2025-01-30", "daily", 1, "2025-03-02"},
        {"2025-01-01", "daily", 3, "2025-12-31"},
        {"2025-01-01", "daily", 7, ""},
        {"2025-01-01", "daily", 0, ""},
        {"2025-01-01", "weekly", 0, "2025-06-30"},
        {"2025-01-03", "weekly", 6, ""},
        {"2025-01-01", "weekly", 9, ""},
        {"2025-01-31", "monthly_by_date", 31, "2025-12-31"},
        {"2024-01-10", "monthly_by_date", 29, ""},
        {"2025-01-20", "monthly_by_date", 5, "2025-04-30"},
        {"2025-01-20", "monthly_by_date", nullptr, "2025-09-30"},
        {"2025-01-20", "monthly_by_date", 40, ""},
        {"2025-02-01", "daily", 1, "2025-01-01"},
        {"2025-01-01", "hourly", 1, "2025-01-05"},
        {"2025-01-05", "none", nullptr, ""},
    };
    for (const Rule& rule : rules) {
        const QDate horizon(2026, 3, 1);
        const auto list = as_list(get_repeat_dates(rule.start, rule.type, rule.value, rule.end, std::nullopt, horizon));
        for (QDate day(2024, 12, 1); day <= horizon; day = day.addDays(1)) {
            const QString text = format_ymd(day);
            EXPECT_EQ(repeat_dates_contain(rule.start, rule.type, rule.value, rule.end, text), list.contains(text))
                << rule.start << " " << rule.type << " " << rule.value.dump() << " " << text.toStdString();
        }
    }
}

TEST(RepeatDates, MembershipNeedsThePaddedText)
{
    EXPECT_TRUE(repeat_dates_contain("2025-01-01", "daily", 1, "2025-01-31", "2025-01-05"));
    EXPECT_FALSE(repeat_dates_contain("2025-01-01", "daily", 1, "2025-01-31", "2025-1-5"));
    EXPECT_TRUE(repeat_dates_contain("2025-1-5", "none", nullptr, "", "2025-1-5"));
    EXPECT_FALSE(repeat_dates_contain("2025-1-5", "none", nullptr, "", "2025-01-05"));
}

} // namespace
