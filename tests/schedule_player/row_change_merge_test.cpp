// Row changes from the engine merge into another holder's configuration.
#include "schedule_player/row_change_merge.h"

#include <gtest/gtest.h>

namespace brindle::schedule_player {
namespace {

Json two_rows()
{
    return Json::parse(R"({"running": true, "rows": [
        {"name": "语文", "course_dir": "/c/yw", "start_file": "", "progress": {"file": "", "pos": "00:00"}},
        {"name": "数学", "course_dir": "/c/sx", "start_file": "a.mp3", "progress": {"file": "a.mp3", "pos": "00:01"}}]})");
}

TEST(RowChangeMerge, OnlyProgressAndStartFileOfTheSameRowChange)
{
    Json cfg = two_rows();
    cfg["rows"][1]["name"] = "数学（未保存）"; // an edit not yet saved
    ASSERT_TRUE(merge_row_change(cfg, {1, "/c/sx", "b/2.mp3", "00:07", std::nullopt}));
    EXPECT_EQ(cfg["rows"][1]["progress"], Json::parse(R"({"file": "b/2.mp3", "pos": "00:07"})"));
    EXPECT_EQ(cfg["rows"][1]["start_file"], "a.mp3");
    EXPECT_EQ(cfg["rows"][1]["name"], "数学（未保存）");
    EXPECT_EQ(cfg["rows"][0], two_rows()["rows"][0]);

    ASSERT_TRUE(merge_row_change(cfg, {0, "/c/yw", "x.mp3", "01:00", QString("x.mp3")}));
    EXPECT_EQ(cfg["rows"][0]["start_file"], "x.mp3");
}

TEST(RowChangeMerge, AChangeForARowThatMovedOrVanishedIsDropped)
{
    for (const ScheduleRowChange& change : {ScheduleRowChange{0, "/c/sx", "f", "00:01", std::nullopt},
                                            ScheduleRowChange{2, "/c/sx", "f", "00:01", std::nullopt},
                                            ScheduleRowChange{-1, "/c/yw", "f", "00:01", std::nullopt}}) {
        Json cfg = two_rows();
        EXPECT_FALSE(merge_row_change(cfg, change));
        EXPECT_EQ(cfg, two_rows());
    }
    Json empty = Json::object();
    EXPECT_FALSE(merge_row_change(empty, {0, "", "", "", std::nullopt}));
}

} // namespace
} // namespace brindle::schedule_player
