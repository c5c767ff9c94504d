#include "schedule_player/schedule_clock.h"

#include "schedule_player/qt_printers.h"

#include <gtest/gtest.h>
#include <limits>

using namespace brindle;
using namespace brindle::schedule_player;

namespace {

QDateTime at(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

Json slot(const char* start, const char* end)
{
    return Json{{"start", start}, {"end", end}};
}

// Rows of (name, Monday slots).
Json config_with(std::initializer_list<std::pair<const char*, Json>> rows)
{
    Json cfg = Json::object();
    cfg["rows"] = Json::array();
    for (const auto& [name, monday] : rows)
        cfg["rows"].push_back(Json{{"name", name}, {"weekdays", Json{{"0", monday}}}});
    return cfg;
}

} // namespace

TEST(ScheduleClock, MinuteOfDayReadsOnlyValidClockTexts)
{
    // clang-format off
    const std::pair<Json, int> cases[] = {
        {Json("00:00"), 0},  {Json("23:59"), 1439}, {Json("7:5"), 425},   {Json(" 08 : 30 "), 510},
        {Json("24:00"), -1}, {Json("12:60"), -1},   {Json("08:00:00"), -1}, {Json("0800"), -1},
        {Json("ab:cd"), -1}, {Json(""), -1},        {Json(), -1},          {Json("-0:05"), 5},
        {Json("-1:00"), -1}, {Json(480), -1},
    };
    // clang-format on
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(minute_of_day(text), expected) << text.dump();
}

TEST(ScheduleClock, MinuteAndDayOfALocalTime)
{
    EXPECT_EQ(now_minute(at(2024, 1, 1, 8, 44, 59, 900)), 524);
    EXPECT_EQ(now_minute(at(2024, 1, 1, 23, 59, 59)), 1439);
    EXPECT_EQ(day_key(at(2024, 12, 31, 23, 59, 59)), "2024-12-31");
    EXPECT_EQ(day_key(at(2024, 3, 9, 0, 0)), "2024-03-09");
    EXPECT_EQ(weekday_of(at(2024, 3, 4, 9, 0)), 0); // a Monday
    EXPECT_EQ(weekday_of(at(2024, 3, 10, 9, 0)), 6);
}

TEST(ScheduleClock, ActiveSlotPrecedenceAndUnusableSlots)
{
    const Json cfg = config_with({
        {"语文", Json::array({slot("08:00", "08:45"), slot("09:00", "10:00"), slot("08:45", "09:00")})},
        {"数学", Json::array({slot("09:30", "11:00"), slot("22:00", "02:00"), slot("10:00", "10:00")})},
        {" \u3000", Json::array({slot("12:00", "13:00")})},
        {"英语", Json::array({slot("25:00", "26:00"), slot("13:00", ""), slot("14:00", "15:00")})},
    });
    struct Case {
        int weekday, minute;
        std::optional<std::pair<int, int>> found;
    };
    // clang-format off
    const Case cases[] = {
        {0, 480, std::pair{0, 0}}, {0, 524, std::pair{0, 0}}, {0, 525, std::pair{0, 2}},
        {0, 540, std::pair{0, 1}}, {0, 585, std::pair{0, 1}},  // row 0 wins over row 1's 09:30
        {0, 600, std::pair{1, 0}}, {0, 1380, std::nullopt},     // 22:00-02:00 never plays
        {0, 30, std::nullopt},     {0, 720, std::nullopt},      // blank name never plays
        {0, 780, std::nullopt},    {0, 840, std::pair{3, 2}},   {1, 480, std::nullopt},
        {7, 480, std::nullopt},    {-1, 480, std::nullopt},     {0, -1, std::nullopt},
    };
    // clang-format on
    for (const Case& c : cases) {
        const auto found = active_slot(cfg, c.weekday, c.minute);
        ASSERT_EQ(found.has_value(), c.found.has_value()) << c.weekday << " " << c.minute;
        if (!found)
            continue;
        EXPECT_EQ(std::pair(found->row, found->slot), *c.found) << c.minute;
        EXPECT_EQ(found->row_entry, &cfg["rows"][found->row]);
        EXPECT_EQ(found->slot_entry, &cfg["rows"][found->row]["weekdays"]["0"][found->slot]);
    }
    EXPECT_FALSE(active_slot(Json::object(), 0, 480));
    EXPECT_FALSE(active_slot(Json{{"rows", 5}}, 0, 480));
}

TEST(ScheduleClock, SlotKeyNamesTheDayRowAndSlot)
{
    const ActiveSlot active{2, 0, nullptr, nullptr};
    const auto key = slot_key(at(2024, 3, 9, 10, 15), active);
    ASSERT_TRUE(key);
    EXPECT_EQ(*key, (SlotKey{"2024-03-09", 2, 0}));
    EXPECT_NE(slot_key(at(2024, 3, 16, 10, 15), active), key);
    EXPECT_FALSE(slot_key(at(2024, 3, 9, 10, 15), std::nullopt));
}

TEST(ScheduleClock, PositionTextsBothWays)
{
    // clang-format off
    const std::pair<Json, const char*> formats[] = {
        {Json(), "00:00"},      {Json(0), "00:00"},       {Json(-5), "00:00"},   {Json(59.9), "00:00"},
        {Json(61), "00:01"},    {Json(3599), "00:59"},    {Json(3600), "01:00"}, {Json(3725), "01:02"},
        {Json(86399), "23:59"}, {Json(360000), "100:00"}, {Json("90"), "00:00"},
        {Json(std::numeric_limits<double>::infinity()), "00:00"},
    };
    // clang-format on
    for (const auto& [sec, text] : formats)
        EXPECT_EQ(format_pos(sec), text) << sec.dump();

    // clang-format off
    const std::pair<Json, int> parses[] = {
        {Json("01:30"), 5400}, {Json(" 00:02 "), 120}, {Json("01:02:03"), 3723}, {Json("00:90"), 5400},
        {Json("1:2:3"), 3723}, {Json("-1:00"), 0},     {Json("5"), 0},           {Json("1:2:3:4"), 0},
        {Json("ab:cd"), 0},    {Json("1.5:00"), 0},    {Json(""), 0},            {Json(), 0},
        {Json("99999999999999999999:00"), std::numeric_limits<int>::max()},
    };
    // clang-format on
    for (const auto& [text, sec] : parses)
        EXPECT_EQ(parse_pos(text), sec) << text.dump();

    EXPECT_EQ(parse_pos(format_pos(3725)), 3720);
    EXPECT_EQ(format_pos(parse_pos(QStringLiteral("07:45"))), "07:45");
    EXPECT_EQ(format_pos(parse_pos(QStringLiteral("1:05"))), "01:05");
}
