// Slot boundaries, the order of backend calls over a slot, and slot entry
// and exit with reminders, delays and the stored resume point.
#include "schedule_player/engine_harness.h"

#include <gtest/gtest.h>

using namespace brindle;
using namespace brindle::schedule_player;
using namespace brindle::schedule_player::test;

namespace engine_slots_test {

Json span(const char* start, const char* end)
{
    return Json{{"start", start}, {"end", end}};
}

const QString kStart = QStringLiteral("课表：语文 08:00-08:45 开始");

} // namespace engine_slots_test

using namespace engine_slots_test;

TEST(EngineBoundaries, TicksAroundSlotEdgesEnterAndLeaveOnce)
{
    struct Tick {
        int day, h, m, s;
        const char* state;
        QStringList statuses; // sent during this tick, in order
    };
    struct Scenario {
        const char* what;
        std::vector<std::pair<const char*, Json>> rows; // name, Monday slots
        Json tuesday;                                   // slots of the first row
        std::vector<Tick> ticks;
    };
    const QString end845 = QStringLiteral("课表：语文 结束");
    const Scenario scenarios[] = {
        {"one slot 08:00-08:45",
         {{"语文", Json::array({span("08:00", "08:45")})}},
         Json::array(),
         {{0, 7, 59, 59, "waiting", {}},
          {0, 8, 0, 0, "playing", {kStart}},
          {0, 8, 44, 59, "playing", {}},
          {0, 8, 45, 0, "waiting", {end845}},
          {0, 8, 45, 1, "waiting", {}}}},
        {"back to back: one tick leaves, then enters",
         {{"语文", Json::array({span("08:00", "08:45"), span("08:45", "09:30")})}},
         Json::array(),
         {{0, 8, 44, 59, "playing", {kStart}}, {0, 8, 45, 0, "playing", {end845, "课表：语文 08:45-09:30 开始"}}}},
        {"overlaps: row order, then list order",
         {{"语文", Json::array({span("09:00", "10:00"), span("08:00", "09:30")})},
          {"数学", Json::array({span("08:30", "11:00")})}},
         Json::array(),
         {{0, 8, 30, 0, "playing", {"课表：语文 08:00-09:30 开始"}},
          {0, 9, 10, 0, "playing", {end845, "课表：语文 09:00-10:00 开始"}},
          {0, 10, 0, 0, "waiting", {end845, "课表：数学 08:30-11:00 开始", "课表：课程目录里没有可播放的音视频文件"}}}},
        {"midnight: 22:00-02:00 never plays",
         {{"语文", Json::array({span("22:00", "02:00")})}},
         Json::array({span("00:00", "01:00")}),
         {{0, 23, 0, 0, "waiting", {}},
          {0, 23, 59, 59, "waiting", {}},
          {1, 0, 0, 0, "playing", {"课表：语文 00:00-01:00 开始"}},
          {1, 1, 30, 0, "waiting", {end845}}}},
        {"a day slept through enters the next day's occurrence anew",
         {{"语文", Json::array({span("08:00", "08:45")})}},
         Json::array({span("08:00", "08:45")}),
         {{0, 8, 10, 0, "playing", {kStart}}, {1, 8, 10, 0, "playing", {end845, kStart}}}},
        {"invalid times never play",
         {{"语文", Json::array({span("8:60", "09:00"), span("10:00", "24:00"), span("11:00", "10:00")})}},
         Json::array(),
         {{0, 8, 30, 0, "waiting", {}}, {0, 10, 30, 0, "waiting", {}}, {0, 10, 59, 0, "waiting", {}}}},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.what);
        EngineHarness h;
        h.add_files({"01.mp3"});
        Json cfg = h.config();
        cfg["rows"] = Json::array();
        for (const auto& [name, monday] : scenario.rows) {
            Json row = schedule_mode::new_row();
            row["name"] = name;
            row["weekdays"]["0"] = monday;
            if (cfg["rows"].empty()) {
                row["course_dir"] = h.courses_.toStdString();
                row["weekdays"]["1"] = scenario.tuesday;
            }
            cfg["rows"].push_back(row);
        }
        h.make_engine(cfg);
        for (const Tick& t : scenario.ticks) {
            h.backend_->clear();
            EXPECT_EQ(h.tick_at(t.h, t.m, t.s, t.day), t.state) << t.h << ":" << t.m << ":" << t.s;
            // The position an exit reports is checked elsewhere.
            QStringList sent = h.backend_->statuses();
            for (QString& text : sent)
                text = text.section(QStringLiteral("，进度"), 0, 0);
            EXPECT_EQ(sent, t.statuses) << t.h << ":" << t.m << ":" << t.s;
        }
    }
    // Across midnight the same slot position is another occurrence.
    const ActiveSlot active{0, 0, nullptr, nullptr};
    EXPECT_NE(slot_key(QDateTime(QDate(2024, 3, 4), QTime(23, 59, 59)), active),
              slot_key(QDateTime(QDate(2024, 3, 5), QTime(0, 0)), active));
}

TEST(EngineSlots, CallOrderOverOneSlotWithReminders)
{
    EngineHarness h;
    h.add_files({"01.mp3", "02.mp3"});
    h.set_duration("01.mp3", 3.0);
    h.add_sound("tip.wav", 1.0);
    h.add_sound("bye.wav", 1.0);
    Json cfg = h.config();
    cfg["pre_start_ring"] = "ring.wav";
    cfg["pre_end_ring"] = "ring2.wav";
    cfg["reminder_seconds"] = 30;
    h.row(cfg)["start_reminder"] = "tip.wav";
    h.row(cfg)["end_reminder"] = "bye.wav";
    h.make_engine(cfg);

    EXPECT_EQ(h.tick_at(8, 0), "waiting");
    EXPECT_EQ(h.actions(),
              (QStringList{"play_reminder tip.wav 30 [ring.wav]", "status " + kStart,
                           "status 课表：语文 开始提醒中（00:30 后播放课程）"}));
    h.backend_->clear();
    EXPECT_EQ(h.steps(5), "waiting"); // ring unreadable (0) + 1 s reminder + 5 s gap
    EXPECT_TRUE(h.backend_->calls().isEmpty());
    EXPECT_EQ(h.step(), "playing");
    EXPECT_EQ(h.actions(), (QStringList{"play_course 01.mp3 0 audio", "progress 0 01.mp3 0/3"}));
    h.backend_->clear();
    h.step();
    EXPECT_EQ(h.calls(), (QStringList{"poll", "progress 0 01.mp3 1/3"}));
    h.backend_->clear();
    h.steps(2);
    EXPECT_EQ(h.calls(),
              (QStringList{"poll", "progress 0 01.mp3 2/3", "poll", "progress 0 01.mp3 3/3", "clear_finished",
                           "stop_course", "play_course 02.mp3 0 audio", "progress 0 02.mp3 0/0",
                           "config 0 02.mp3 00:00", "status 课表：语文 自动播放下一首 02.mp3"}));
    h.backend_->clear();
    h.tick_at(8, 45);
    EXPECT_EQ(h.actions(),
              (QStringList{"stop_course", "config 0 02.mp3 00:00", "play_reminder bye.wav 30 [ring2.wav]",
                           "status 课表：语文 结束，进度 02.mp3 00:00"}));
    const Json stored = h.store_->load();
    EXPECT_EQ(stored["rows"][0]["progress"], (Json{{"file", "02.mp3"}, {"pos", "00:00"}}));
}

TEST(EngineSlots, ResumeSecondDependsOnLengthAndOnTheStartReminder)
{
    struct Case {
        std::optional<double> duration;
        const char* reminder;
        int start;
    };
    const Case cases[] = {
        {600, "", 22}, {1800, "", 1320}, {20, "", 0}, {std::nullopt, "", 1320}, {1800, "tip.wav", 0},
    };
    for (const Case& c : cases) {
        EngineHarness h;
        h.add_files({"a/01.mp3", "a/02.mp3"});
        if (c.duration)
            h.set_duration("01.mp3", *c.duration);
        Json cfg = h.config();
        h.row(cfg)["progress"] = Json{{"file", "a/01.mp3"}, {"pos", "00:22"}};
        h.row(cfg)["start_reminder"] = c.reminder;
        h.make_engine(cfg);
        h.tick_at(8, 0);
        h.steps(70);
        const QStringList plays = h.actions().filter("play_course");
        ASSERT_FALSE(plays.isEmpty()) << c.reminder;
        EXPECT_EQ(plays.first(), QStringLiteral("play_course a/01.mp3 %1 audio").arg(c.start))
            << c.duration.value_or(-1) << c.reminder;
    }
}

TEST(EngineSlots, ExitFixesTheGroupOnlyAtTheDaysFirstSlot)
{
    EngineHarness h;
    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten << QStringLiteral("%1.mp3").arg(i, 2, 10, QLatin1Char('0'));
    h.add_files(ten);
    Json cfg = h.config(Json::array({span("08:00", "08:45"), span("09:00", "09:45")}));
    h.row(cfg)["start_file"] = "02.mp3";
    h.row(cfg)["progress"] = Json{{"file", "05.mp3"}, {"pos", "00:00"}};
    h.make_engine(cfg);
    h.tick_at(8, 0);
    h.tick_at(8, 45);
    EXPECT_EQ(h.row_state()->group_start, 2);
    EXPECT_EQ(h.row_state()->group_end, 3); // cursor on the start file 02
    EXPECT_EQ(h.row_state()->played_days, 1);
    h.engine_->request_switch_track(0, "09.mp3");
    h.tick_at(9, 0);
    h.tick_at(9, 45);
    EXPECT_EQ(h.row_state()->group_end, 3); // a later slot changes nothing

    EngineHarness fresh;
    fresh.add_files(ten);
    Json cfg2 = fresh.config();
    cfg2["rows"][0]["start_file"] = "";
    fresh.make_engine(cfg2);
    fresh.engine_->request_switch_track(0, "09.mp3"); // cursor 9, outside the slot
    fresh.tick_at(8, 0);
    fresh.engine_->request_switch_track(0, "09.mp3");
    fresh.tick_at(8, 10);
    fresh.tick_at(8, 45);
    EXPECT_EQ(fresh.row_state()->group_end, 10);
}

TEST(EngineSlots, ExitWhileTheStartWaitsCancelsItAndStoresTheCursorFile)
{
    EngineHarness h;
    h.add_files({"01.mp3"});
    Json cfg = h.config(Json::array({span("08:00", "08:01")}));
    h.row(cfg)["start_reminder"] = "tip.wav"; // unreadable: 65 s at the default length
    h.make_engine(cfg);
    h.tick_at(8, 0);
    EXPECT_TRUE(h.row_state()->pending_gap);
    h.backend_->clear();
    EXPECT_EQ(h.tick_at(8, 1), "waiting");
    EXPECT_EQ(h.actions(),
              (QStringList{"stop_course", "config 0 01.mp3 00:00", "status 课表：语文 结束，进度 01.mp3 00:00"}));
    EXPECT_FALSE(h.row_state()->pending_gap);
    EXPECT_EQ(h.row_state()->played_days, 1);
    h.backend_->clear();
    h.steps(90);
    EXPECT_TRUE(h.backend_->calls().filter("play_course").isEmpty());
}

TEST(EngineSlots, SingleLoopRowMovesToItsNextGroupWhenLoopDaysAreUsed)
{
    EngineHarness h;
    h.add_files({"01.mp3", "02.mp3", "03.mp3"});
    Json cfg = h.config();
    for (const char* day : {"1", "2"})
        h.row(cfg)["weekdays"][day] = Json::array({span("08:00", "08:45")});
    h.row(cfg)["play_mode"] = "单曲循环";
    h.row(cfg)["loop_days"] = 2;
    h.row(cfg)["start_file"] = "01.mp3";
    h.make_engine(cfg);
    for (int day = 0; day < 2; ++day) {
        h.tick_at(8, 0, 0, day);
        h.tick_at(8, 45, 0, day);
    }
    EXPECT_EQ(h.row_state()->played_days, 2);
    h.backend_->clear();
    h.tick_at(8, 0, 0, 2);
    EXPECT_EQ(h.actions().filter("play_course"), QStringList{"play_course 02.mp3 0 audio"});
    EXPECT_EQ(h.row_state()->group_start, 1);
    EXPECT_EQ(h.row_state()->played_days, 0);
    EXPECT_EQ(h.row_state()->rounds, 0);
}

TEST(EngineSlots, MultiLoopCursorStaysInsideTheComputedGroup)
{
    struct Case {
        const char* progress;
        const char* expected;
    };
    for (const Case c : {Case{"02.mp3", "02.mp3"}, Case{"05.mp3", "01.mp3"}}) {
        EngineHarness h;
        h.add_files({"01.mp3", "02.mp3", "03.mp3", "04.mp3", "05.mp3"});
        for (const char* f : {"01.mp3", "02.mp3", "03.mp3", "04.mp3", "05.mp3"})
            h.set_duration(f, 15 * 60);
        Json cfg = h.config();
        h.row(cfg)["play_mode"] = "多曲循环";
        h.row(cfg)["progress"] = Json{{"file", c.progress}, {"pos", "00:00"}};
        h.make_engine(cfg);
        h.tick_at(8, 0);
        EXPECT_EQ(h.row_state()->group_start, 0);
        EXPECT_EQ(h.row_state()->group_end, 3); // three 15-minute files fill the 45 minutes
        EXPECT_EQ(h.actions().filter("play_course").value(0), QStringLiteral("play_course %1 0 audio").arg(c.expected));
    }
}
