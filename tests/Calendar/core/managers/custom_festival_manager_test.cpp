#include "Calendar/core/custom_festival_manager.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/lunar_day_texts.h"
#include "support/temp_data_dir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace brindle;
using brindle::test::read_bytes;
using brindle::test::TempDataDir;
using brindle::test::write_bytes;

namespace {

using DateMap = CustomFestivalManager::DateMap;

QStringList dates_of(const DateMap& map)
{
    QStringList dates;
    for (const auto& [date, names] : map)
        dates << date;
    return dates;
}

class CustomFestivalTest : public ::testing::Test {
protected:
    TempDataDir data_;

    // One record in an otherwise empty store; its map for `year`.
    static DateMap map_of(const Json& record, int year)
    {
        write_bytes(custom_festivals_file(), QByteArray::fromStdString(Json::array({record}).dump()));
        CustomFestivalManager fm;
        return fm.get_festivals_for_year(year);
    }
};

TEST_F(CustomFestivalTest, EmptyStoreGivesEmptyMapsAndIdOne)
{
    CustomFestivalManager fm;
    EXPECT_TRUE(fm.festivals().empty());
    EXPECT_TRUE(fm.get_festivals_for_year(2025).empty());
    EXPECT_EQ(fm.add_festival("纪念日", "solar", 5, 20)["id"], 1);
}

TEST_F(CustomFestivalTest, NumberingOnLoadWithoutWriting)
{
    const QByteArray original = "[{\"name\": \"a\", \"type\": \"solar\"}, {\"id\": 1, \"name\": \"b\"},"
                                " {\"name\": \"c\"}, {\"id\": 1, \"name\": \"d\"}]";
    write_bytes(custom_festivals_file(), original);
    CustomFestivalManager fm;
    std::vector<long long> ids;
    for (const Json& f : fm.festivals())
        ids.push_back(f["id"].get<long long>());
    EXPECT_EQ(ids, (std::vector<long long>{1, 2, 3, 4}));
    EXPECT_EQ(read_bytes(custom_festivals_file()), original);
    fm.delete_festival(1);
    EXPECT_EQ(fm.festivals().size(), 3u);
}

TEST_F(CustomFestivalTest, AddWritesTheFieldsOfItsType)
{
    CustomFestivalManager fm;
    const Json solar = fm.add_festival("生日", "solar", 3, 8, false);
    const Json weekday = fm.add_festival("母亲节", "weekday", nullptr, nullptr, false, 2, 6, false);
    const Json other = fm.add_festival("其他", "hourly", 1, 1);
    auto keys = [](const Json& r) {
        std::vector<std::string> k;
        for (auto it = r.begin(); it != r.end(); ++it)
            k.push_back(it.key());
        return k;
    };
    EXPECT_EQ(keys(solar), (std::vector<std::string>{"id", "name", "type", "month", "day", "is_monthly"}));
    EXPECT_EQ(keys(weekday),
              (std::vector<std::string>{"id", "name", "type", "month", "week_of_month", "weekday", "is_weekly"}));
    EXPECT_EQ(weekday["month"], 0);
    EXPECT_EQ(keys(other), (std::vector<std::string>{"id", "name", "type"}));
    EXPECT_EQ(load_json(custom_festivals_file()).size(), 3u);

    fm.delete_festival(3);
    EXPECT_EQ(fm.add_festival("again", "solar", 1, 1)["id"], 3);
}

TEST_F(CustomFestivalTest, UpdateOfUnknownIdDoesNotWrite)
{
    CustomFestivalManager fm;
    fm.add_festival("a", "solar", 1, 2);
    write_bytes(custom_festivals_file(),
                "[{\"id\": 1, \"name\": \"a\", \"type\": \"solar\", \"month\": 1, \"day\": 2}]");
    const QByteArray before = read_bytes(custom_festivals_file());
    EXPECT_FALSE(fm.update_festival(7, Json{{"name", "x"}}));
    EXPECT_EQ(read_bytes(custom_festivals_file()), before);
    EXPECT_TRUE(fm.update_festival(1, Json{{"day", 3}}));
    EXPECT_EQ(fm.get_festivals_for_year(2025), (DateMap{{"2025-01-03", "a"}}));
}

struct RuleCase {
    const char* name;
    Json record;
    int year;
    std::optional<int> count;     // expected number of dates
    std::vector<const char*> has; // dates that must be marked
    std::vector<const char*> lacks;
};

class FestivalRules : public CustomFestivalTest, public ::testing::WithParamInterface<RuleCase> { };

TEST_P(FestivalRules, MarksTheRuleDates)
{
    const RuleCase& c = GetParam();
    const DateMap map = map_of(c.record, c.year);
    if (c.count)
        EXPECT_EQ(static_cast<int>(map.size()), *c.count) << dates_of(map).join(",").toStdString();
    for (const char* date : c.has)
        EXPECT_EQ(map.count(date), 1u) << date;
    for (const char* date : c.lacks)
        EXPECT_EQ(map.count(date), 0u) << date;
}

Json solar(int month, int day, bool monthly = false)
{
    return {{"id", 1}, {"name", "x"}, {"type", "solar"}, {"month", month}, {"day", day}, {"is_monthly", monthly}};
}
Json lunar(int month, int day, bool monthly = false)
{
    return {{"id", 1}, {"name", "x"}, {"type", "lunar"}, {"month", month}, {"day", day}, {"is_monthly", monthly}};
}
Json weekday_rule(int month, int week, int weekday, bool weekly = false)
{
    return {{"id", 1},
            {"name", "x"},
            {"type", "weekday"},
            {"month", month},
            {"week_of_month", week},
            {"weekday", weekday},
            {"is_weekly", weekly}};
}

INSTANTIATE_TEST_SUITE_P(
    Rules, FestivalRules,
    ::testing::Values(
        RuleCase{"solar_feb29_leap", solar(2, 29), 2024, 1, {"2024-02-29"}, {}},
        RuleCase{"solar_feb29_2028", solar(2, 29), 2028, 1, {"2028-02-29"}, {}},
        RuleCase{"solar_feb29_common_year", solar(2, 29), 2025, 0, {}, {}},
        RuleCase{"solar_month_13_skipped", solar(13, 1), 2025, 0, {}, {}},
        RuleCase{"solar_monthly_31", solar(0, 31, true), 2025, 7, {"2025-01-31", "2025-12-31"}, {"2025-04-30"}},
        RuleCase{"solar_monthly_30", solar(0, 30, true), 2025, 11, {"2025-04-30"}, {"2025-02-28"}},
        RuleCase{"solar_monthly_29_leap", solar(0, 29, true), 2024, 12, {"2024-02-29"}, {}},
        RuleCase{"weekday_second_sunday_of_may", weekday_rule(5, 2, 6), 2025, 1, {"2025-05-11"}, {}},
        RuleCase{"weekday_fifth_monday_every_month",
                 weekday_rule(0, 5, 0),
                 2025,
                 4,
                 {"2025-03-31", "2025-06-30", "2025-09-29", "2025-12-29"},
                 {}},
        RuleCase{"weekday_week_zero_nothing", weekday_rule(0, 0, 0), 2025, 0, {}, {}},
        RuleCase{"weekday_every_monday", weekday_rule(7, 3, 0, true), 2025, 52, {"2025-01-06", "2025-12-29"}, {}},
        RuleCase{"weekday_every_monday_53", weekday_rule(0, 0, 0, true), 2024, 53, {"2024-01-01", "2024-12-30"}, {}},
        RuleCase{"lunar_new_year", lunar(1, 1), 2025, 1, {"2025-01-29"}, {}},
        RuleCase{"lunar_day_31_nothing", lunar(1, 31), 2025, 0, {}, {}},
        // 腊月 of lunar 2024 has 29 days; lunar 2023's 腊月三十 fell on 2024-02-09.
        RuleCase{"lunar_day_30_short_month", lunar(12, 30), 2025, 0, {}, {}},
        RuleCase{"lunar_day_30_long_month", lunar(12, 30), 2024, 1, {"2024-02-09"}, {}},
        // Months 1-11 of lunar 2025; its 腊月 starts in 2026, and lunar 2024's last months
        // (which began 2024-12-01 and 2024-12-31) are not considered.
        RuleCase{"lunar_monthly_first_days_of_own_lunar_year_only",
                 lunar(0, 1, true),
                 2025,
                 11,
                 {"2025-01-29", "2025-08-23", "2025-12-20"},
                 {"2025-01-01", "2025-07-25"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CustomFestivalTest, NamesOnOneDateAreJoinedInListOrder)
{
    CustomFestivalManager fm;
    fm.add_festival("甲", "solar", 5, 1);
    fm.add_festival("乙", "weekday", 5, 1, false, 1, 3); // first Thursday of May 2025
    fm.add_festival("甲", "solar", 5, 1);
    EXPECT_EQ(fm.get_festivals_for_year(2025).at("2025-05-01"), "甲 乙 甲");
}

TEST_F(CustomFestivalTest, CacheIsKeptPerYearAndDroppedByChanges)
{
    CustomFestivalManager fm;
    fm.add_festival("a", "solar", 1, 1);
    const DateMap* first = &fm.get_festivals_for_year(2025);
    EXPECT_EQ(first->size(), 1u);
    // A file change behind the manager's back does not show until reload.
    write_bytes(custom_festivals_file(),
                "[{\"id\": 1, \"name\": \"b\", \"type\": \"solar\", \"month\": 2, \"day\": 2}]");
    EXPECT_EQ(fm.get_festivals_for_year(2025).begin()->second, "a");
    fm.reload();
    EXPECT_EQ(fm.get_festivals_for_year(2025), (DateMap{{"2025-02-02", "b"}}));
    // An unchanged file reloads to the same map; a same-length edit still shows.
    fm.reload();
    EXPECT_EQ(fm.get_festivals_for_year(2025), (DateMap{{"2025-02-02", "b"}}));
    write_bytes(custom_festivals_file(),
                "[{\"id\": 1, \"name\": \"b\", \"type\": \"solar\", \"month\": 2, \"day\": 3}]");
    fm.reload();
    EXPECT_EQ(fm.get_festivals_for_year(2025), (DateMap{{"2025-02-03", "b"}}));
    fm.add_festival("c", "solar", 3, 3);
    EXPECT_EQ(fm.get_festivals_for_year(2025).size(), 2u);
    EXPECT_EQ(fm.get_festivals_for_year(2026).count("2026-03-03"), 1u);
}

TEST_F(CustomFestivalTest, ABadRecordHidesOnlyItself)
{
    const Json good = Json{{"id", 1}, {"name", "g"}, {"type", "solar"}, {"month", 6}, {"day", 1}};
    const Json bad_records[] = {
        Json{{"name", "w"}, {"type", "weekday"}, {"month", 5}, {"week_of_month", 2}, {"weekday", nullptr}},
        Json{{"name", "w"}, {"type", "weekday"}, {"month", 13}, {"week_of_month", 2}, {"weekday", 1}},
        Json{{"name", "w"}, {"type", "weekday"}, {"month", 5}, {"week_of_month", "2"}, {"weekday", 1}},
        Json{{"name", "w"}, {"type", "weekday"}, {"week_of_month", 2}, {"weekday", 1}},
        Json{{"name", "s"}, {"type", "solar"}, {"month", "5"}, {"day", 1}},
        Json{{"name", "s"}, {"type", "solar"}, {"day", 1}},
        Json{{"name", "l"}, {"type", "lunar"}, {"month", 5}},
    };
    for (const Json& bad : bad_records) {
        SCOPED_TRACE(bad.dump());
        QFile::remove(data_.file("crash.log"));
        Json record = bad;
        record["id"] = 2;
        write_bytes(custom_festivals_file(), QByteArray::fromStdString(Json::array({record, good}).dump()));
        CustomFestivalManager fm;
        EXPECT_EQ(fm.get_festivals_for_year(2025), (DateMap{{"2025-06-01", "g"}}));
        EXPECT_TRUE(QString::fromUtf8(read_bytes(data_.file("crash.log")))
                        .contains("custom_festivals.json: skipped unreadable festival 2: "));
    }
}

TEST_F(CustomFestivalTest, WithoutTheLunarConverterLunarRecordsAddNothing)
{
    CustomFestivalManager fm;
    fm.add_festival("春", "lunar", 1, 1);
    fm.add_festival("公", "solar", 1, 1);
    set_has_zh_date(false);
    const DateMap without = fm.get_festivals_for_year(2025);
    set_has_zh_date(true);
    EXPECT_EQ(without, (DateMap{{"2025-01-01", "公"}}));
}

} // namespace
