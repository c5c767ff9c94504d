#include "schedule_mode/progress_texts.h"
#include "schedule_mode/slot_overlaps.h"

#include <gtest/gtest.h>

using namespace brindle;
using namespace brindle::schedule_mode;

namespace {

// A timetable of rows given as (name, weekday, "start-end" slots).
struct RowPlan {
    const char* name;
    int day;
    std::vector<std::pair<const char*, const char*>> slots_of_day;
};

Json timetable(const std::vector<RowPlan>& rows)
{
    Json cfg = default_config();
    cfg["rows"] = Json::array();
    for (const RowPlan& wanted : rows) {
        Json row = new_row();
        row["name"] = wanted.name;
        for (const auto& [start, end] : wanted.slots_of_day)
            row["weekdays"][std::to_string(wanted.day)].push_back(Json{{"start", start}, {"end", end}});
        cfg["rows"].push_back(row);
    }
    return cfg;
}

} // namespace

TEST(FindOverlaps, PairsOrderAndLabels)
{
    EXPECT_EQ(find_overlaps(timetable({{"语文", 0, {{"08:00", "08:45"}}}, {"", 0, {}}, {"", 0, {{"08:30", "09:15"}}}})),
              QStringList{"周一：「语文」08:00-08:45 与「第3行」08:30-09:15 重叠"});
    EXPECT_TRUE(find_overlaps(timetable({{"a", 0, {{"08:00", "09:00"}}}, {"b", 0, {{"09:00", "10:00"}}}})).isEmpty());
    EXPECT_EQ(find_overlaps(timetable({{"数学", 2, {{"08:00", "10:00"}}},
                                       {"英语", 2, {{"08:30", "09:00"}}},
                                       {"", 2, {}},
                                       {"体育", 2, {{"09:30", "11:00"}}}})),
              (QStringList{"周三：「数学」08:00-10:00 与「英语」08:30-09:00 重叠",
                           "周三：「数学」08:00-10:00 与「体育」09:30-11:00 重叠"}));
    EXPECT_EQ(find_overlaps(timetable({{"化学", 4, {{"14:00", "15:00"}}}, {"物理", 4, {{"14:00", "14:45"}}}})),
              QStringList{"周五：「化学」14:00-15:00 与「物理」14:00-14:45 重叠"});
    EXPECT_EQ(find_overlaps(timetable({{" 数学\u3000", 1, {{"10:00", "11:00"}, {"10:30", "11:30"}}}})),
              QStringList{"周二：「数学」10:00-11:00 与「数学」10:30-11:30 重叠"});
    EXPECT_EQ(find_overlaps(timetable({{"a", 6, {{"08:00", "09:00"}}},
                                       {"b", 6, {{"08:30", "09:00"}}},
                                       {"c", 0, {{"8:05", "9:00"}}},
                                       {"\u3000 ", 0, {{"08:30", "09:00"}}},
                                       {"d", 0, {{"", "09:00"}, {"08:40", "xx"}}}})),
              (QStringList{"周一：「c」8:05-9:00 与「第4行」08:30-09:00 重叠",
                           "周日：「a」08:00-09:00 与「b」08:30-09:00 重叠"}));
    EXPECT_EQ(
        find_overlaps(
            timetable({{"x", 3, {{"08:00", "09:00"}}}, {"y", 3, {{"08:10", "08:50"}}}, {"z", 3, {{"08:20", "08:30"}}}}))
            .size(),
        3);
    EXPECT_TRUE(find_overlaps(timetable({})).isEmpty());
    EXPECT_TRUE(find_overlaps(default_config()).isEmpty());
}

TEST(ProgressTexts, ClockProgressAndTooltip)
{
    const std::pair<Json, const char*> clocks[] = {
        {Json(0), "00:00"},       {Json(59.9), "00:59"},    {Json(3599), "59:59"},
        {Json(3600), "01:00:00"}, {Json(3661), "01:01:01"}, {Json(360000), "100:00:00"},
        {Json(-5), "00:00"},      {Json(), "00:00"},        {Json("abc"), "00:00"},
    };
    for (const auto& [sec, text] : clocks)
        EXPECT_EQ(format_clock(sec), text) << sec.dump();

    EXPECT_EQ(progress_text("", 75, 3700), "--");
    EXPECT_EQ(progress_text("第一单元/01.mp4", 75), "01:15");
    EXPECT_EQ(progress_text("第一单元/01.mp4", 75, 3700), "01:15/01:01:40");
    EXPECT_EQ(progress_text("第一单元/", 75, 3700), "--");

    EXPECT_EQ(_progress_text(Json()), "--");
    EXPECT_EQ(_progress_text(Json{{"file", ""}, {"pos", "00:12"}}), "--");
    EXPECT_EQ(_progress_text(Json{{"file", "a.mp4"}, {"pos", ""}}), "--");
    EXPECT_EQ(_progress_text(Json{{"file", "a.mp4"}, {"pos", "00:12"}}), "00:12");
    EXPECT_EQ(_progress_text(Json{{"file", "a.mp4"}, {"pos", "12:34:56"}}), "12:34:56");
    EXPECT_EQ(_progress_text(Json{{"file", "u/"}, {"pos", "00:12"}}), "--");

    EXPECT_EQ(_progress_tip(Json()), "尚未播放（课程开始后此处实时显示已播时长）");
    EXPECT_EQ(_progress_tip(Json{{"file", "第一单元/01.mp4"}, {"pos", "00:12"}}),
              "正在/上次播放：第一单元/01.mp4  00:12");
    EXPECT_EQ(_progress_tip(Json{{"file", "u/"}, {"pos", ""}}), "正在/上次播放：u/  ");
}

TEST(CellText, InterleavesNamedRowsByTime)
{
    Json cfg = timetable({{"语文", 0, {{"08:00", "08:45"}, {"10:00", "10:40"}}},
                          {"数学", 0, {{"10:00", "10:45"}}},
                          {"", 0, {{"07:00", "07:30"}}},
                          {"体育", 0, {{"xx", "09:00"}, {"11:00", ""}}}});
    EXPECT_EQ(cell_text_for_date(cfg, 0), "语文 08:00-08:45\n数学 10:00-10:45\n语文 10:00-10:40\n体育 11:00-");
    EXPECT_EQ(cell_text_for_date(cfg, 3), "");
    EXPECT_EQ(cell_text_for_date(timetable({{"", 0, {{"07:00", "07:30"}}}}), 0), "");
    EXPECT_EQ(cell_text_for_date(Json(), 0), "");
}
