#include "schedule_mode/time_slots.h"

#include <gtest/gtest.h>

using namespace brindle;
using namespace brindle::schedule_mode;

namespace {

struct SlotCase {
    const char* text;
    const char* slot_lines; // "start-end" lines as slots_text writes them
    QStringList errors;
};

} // namespace

TEST(ParseSlots, DayBoundariesSeparatorsDigitsAndErrors)
{
    const SlotCase cases[] = {
        {"8:05-9:00", "08:05-09:00", {}},
        {"08:00 — 08:45", "08:00-08:45", {}},
        {"08:00~08:45", "08:00-08:45", {}},
        {"08:00 -08:45", "08:00-08:45", {}},
        {"0:00-23:59", "00:00-23:59", {}},
        {"23:00-23:59", "23:00-23:59", {}},
        {"\u3000 08:00-08:45\t", "08:00-08:45", {}},
        {"０８:００-０８:４５", "08:00-08:45", {}},
        {"08:00～08:45", "", {"格式不对：08:00～08:45"}},
        {"08：00-08:45", "", {"格式不对：08：00-08:45"}},
        {"08:00–08:45", "", {"格式不对：08:00–08:45"}},
        {"08:00——08:45", "", {"格式不对：08:00——08:45"}},
        {"08 : 00-08:45", "", {"格式不对：08 : 00-08:45"}},
        {"8:5-9:00", "", {"格式不对：8:5-9:00"}},
        {"123:00-124:00", "", {"格式不对：123:00-124:00"}},
        {"  xx  ", "", {"格式不对：xx"}},
        {"24:00-24:30", "", {"时间越界：24:00-24:30"}},
        {"23:00-24:00", "", {"时间越界：23:00-24:00"}},
        {"23:00-23:60", "", {"时间越界：23:00-23:60"}},
        {"9:00-9:00", "", {"结束时间必须晚于开始时间：9:00-9:00"}},
        {"23:00-01:00", "", {"结束时间必须晚于开始时间：23:00-01:00"}},
        {"10:00-10:45\n\n08:00-08:45\nxx\n08:00-08:30", "08:00-08:45\n08:00-08:30\n10:00-10:45", {"格式不对：xx"}},
        {"08:00-09:00\r\n09:00-10:00\r10:00-11:00\u2028"
         "11:00-12:00",
         "08:00-09:00\n09:00-10:00\n10:00-11:00\n11:00-12:00",
         {}},
        {"08:00-09:00\n08:00-09:00", "08:00-09:00\n08:00-09:00", {}},
        {"08:00-09:00\n08:30-09:30", "08:00-09:00\n08:30-09:30", {}},
        {"", "", {}},
        {" \n\r\n \u3000", "", {}},
    };
    for (const SlotCase& c : cases) {
        const ParsedSlots parsed = parse_slots(QString::fromUtf8(c.text));
        EXPECT_EQ(slots_text(parsed.slot_list), QString::fromUtf8(c.slot_lines)) << c.text;
        EXPECT_EQ(parsed.errors, c.errors) << c.text;
        // what the parser wrote reads back unchanged
        const ParsedSlots again = parse_slots(slots_text(parsed.slot_list));
        EXPECT_EQ(again.slot_list, parsed.slot_list) << c.text;
        EXPECT_TRUE(again.errors.isEmpty());
    }
}

TEST(ParseSlots, SlotsTextOfStoredSlots)
{
    EXPECT_EQ(slots_text(Json::array()), "");
    EXPECT_EQ(slots_text(Json()), "");
    EXPECT_EQ(slots_text(Json::parse(R"([{"start":"08:00"}])")), "08:00-");
    const Json slot = parse_slots("8:00-8:45").slot_list[0];
    std::vector<std::string> keys;
    for (const auto& item : slot.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"start", "end"}));
}

TEST(Minutes, ReadTimeTextsWithoutRangeCheck)
{
    // clang-format off
    const std::pair<Json, int> cases[] = {
        {Json("08:30"), 510}, {Json("0:00"), 0},  {Json("23:59"), 1439}, {Json(" 8 : 05 "), 485},
        {Json("25:70"), 1570}, {Json("8:5"), 485}, {Json(""), -1},       {Json(), -1},
        {Json("8"), -1},      {Json("8:00:00"), -1}, {Json("ab:cd"), -1}, {Json("8:"), -1},
        {Json(480), -1},
    };
    // clang-format on
    for (const auto& [text, minutes] : cases)
        EXPECT_EQ(_mins(text), minutes) << text.dump();

    EXPECT_EQ(slot_minutes(Json::parse(R"({"start":"08:00","end":"08:45"})")), 45.0);
    EXPECT_EQ(slot_minutes(Json::parse(R"({"start":"09:00","end":"09:00"})")), 0.0);
    EXPECT_EQ(slot_minutes(Json::parse(R"({"start":"10:00","end":"09:00"})")), 0.0);
    EXPECT_EQ(slot_minutes(Json::parse(R"({"start":"xx","end":"08:45"})")), 0.0);
    EXPECT_EQ(slot_minutes(Json::object()), 0.0);
    EXPECT_EQ(slot_minutes(Json("08:00-09:00")), 0.0);
}

TEST(ReminderSpan, FormatAndParse)
{
    // clang-format off
    const std::pair<Json, const char*> shown[] = {
        {Json(60), "01:00"},   {Json(0), "00:00"},    {Json(59), "00:59"},  {Json(125.7), "02:05"},
        {Json(3600), "60:00"}, {Json(7200), "60:00"}, {Json(-3), "00:00"},  {Json("abc"), "01:00"},
    };
    // clang-format on
    for (const auto& [sec, text] : shown)
        EXPECT_EQ(format_reminder_span(sec), text) << sec.dump();

    // clang-format off
    const std::pair<const char*, std::optional<int>> read[] = {
        {"01:30", 90}, {"1：30", 90},  {" 1 : 30 ", 90}, {"90", 90},     {"00:00", 0},  {"61:00", 3600},
        {"5000", 3600}, {"-5", 0},      {"1：5", 65},    {"", std::nullopt}, {"   ", std::nullopt},
        {"1:60", std::nullopt}, {"-1:30", std::nullopt}, {"1:-5", std::nullopt}, {"1:2:3", std::nullopt},
        {":30", std::nullopt},  {"abc", std::nullopt},   {"1.5", std::nullopt},
    };
    // clang-format on
    for (const auto& [text, seconds] : read)
        EXPECT_EQ(parse_reminder_span(QString::fromUtf8(text)), seconds) << text;

    for (int s = 0; s <= 3600; ++s)
        ASSERT_EQ(parse_reminder_span(format_reminder_span(s)), s);
}
