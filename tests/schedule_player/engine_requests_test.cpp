// Start-now and track switches from the GUI, progress saving, the snapshot,
// and the engine's life without a thread: stop, reload and idle ticks.
#include "schedule_player/engine_harness.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace brindle;
using namespace brindle::schedule_player;
using namespace brindle::schedule_player::test;

namespace engine_requests_test {

// A row with files a/01.mp3, a/02.mp3, b/01.mp3, b/03.mp3, each 100 s, a
// start reminder unless told otherwise, and a second row 数学 at 10:00.
void prepare(EngineHarness& h, bool with_reminder = true)
{
    h.add_files({"a/01.mp3", "a/02.mp3", "b/01.mp3", "b/03.mp3"});
    for (const char* name : {"01.mp3", "02.mp3", "03.mp3"})
        h.set_duration(name, 100.0);
    Json cfg = h.config();
    if (with_reminder)
        h.row(cfg)["start_reminder"] = "tip.wav";
    h.row(cfg)["progress"] = Json{{"file", "a/02.mp3"}, {"pos", "00:01"}};
    Json other = cfg["rows"][0];
    other["name"] = "数学";
    other["start_reminder"] = "";
    other["weekdays"]["0"] = Json::array({Json{{"start", "10:00"}, {"end", "10:45"}}});
    cfg["rows"].push_back(other);
    h.make_engine(cfg);
}

} // namespace engine_requests_test

using namespace engine_requests_test;

TEST(EngineRequests, StartNowInsideASlotSkipsTheReminderOnce)
{
    EngineHarness h;
    prepare(h);
    h.tick_at(8, 0);
    h.tick_at(8, 30);
    h.backend_->clear();
    EXPECT_TRUE(h.engine_->request_start_now());
    EXPECT_EQ(h.step(), "playing");
    EXPECT_EQ(h.actions().mid(0, 2),
              (QStringList{"status 课表：语文 08:00-08:45 开始", "play_course a/02.mp3 60 audio"}));
    // The window served that entry: one a moment later plays its reminder.
    Json moved = h.store_->load();
    moved["rows"].insert(moved["rows"].begin(), schedule_mode::new_row());
    h.engine_->reload(moved);
    h.backend_->clear();
    EXPECT_EQ(h.step(), "waiting");
    EXPECT_EQ(h.actions().filter("play_reminder"), QStringList{"play_reminder tip.wav 60 []"});
}

TEST(EngineRequests, StartNowDropsTheCursorsAndLapsesAfterEightSeconds)
{
    for (const auto& [second, reminded] : {std::pair{55, false}, std::pair{50, true}}) {
        EngineHarness h;
        prepare(h);
        h.tick_at(8, 0, 0, -7);
        h.tick_at(8, 45, 0, -7);
        EXPECT_EQ(h.row_state()->played_days, 1);
        h.tick_at(7, 59, second);
        h.engine_->request_start_now();
        h.tick_at(8, 0);
        EXPECT_EQ(!h.actions().filter("play_reminder").isEmpty(), reminded) << second;
        EXPECT_EQ(h.row_state()->played_days, 0);
    }
}

TEST(EngineRequests, SwitchInsideTheSlotPlaysTheChosenFileAtOnce)
{
    EngineHarness h;
    prepare(h);
    h.tick_at(8, 0); // waiting for the reminder
    h.backend_->clear();
    h.engine_->request_switch_track(0, "b/03.mp3", true);
    EXPECT_EQ(h.step(), "playing");
    EXPECT_EQ(h.actions(),
              (QStringList{"stop_course", "play_course b/03.mp3 0 audio", "progress 0 b/03.mp3 0/100",
                           "status 课表：已切换曲目 03.mp3，从 00:00 开始播放",
                           "config 0 b/03.mp3 00:00 start=b/03.mp3", "progress 0 b/03.mp3 0/100"}));
    const Json stored = h.store_->load()["rows"][0];
    EXPECT_EQ(stored["start_file"], "b/03.mp3");
    EXPECT_EQ(stored["progress"], (Json{{"file", "b/03.mp3"}, {"pos", "00:00"}}));
    EXPECT_FALSE(h.row_state()->pending_gap);

    // Two switches before one tick: both run, the second file remains.
    h.backend_->clear();
    h.engine_->request_switch_track(Json("0"), "a/01.mp3");
    h.engine_->request_switch_track(0, "02.mp3");
    h.step();
    EXPECT_EQ(h.actions().filter("play_course"),
              (QStringList{"play_course a/01.mp3 0 audio", "play_course a/02.mp3 0 audio"}));
    EXPECT_EQ(h.actions().filter("config"), (QStringList{"config 0 a/01.mp3 00:00", "config 0 a/02.mp3 00:00"}));
    EXPECT_EQ(h.row_state()->cur, 1);
    EXPECT_EQ(h.store_->load()["rows"][0]["start_file"], "b/03.mp3"); // unflagged switches keep it
}

TEST(EngineRequests, SwitchOutsideTheRowsSlotStopsWhatPlaysAndWaits)
{
    EngineHarness h;
    prepare(h, false);
    h.tick_at(8, 0);
    h.backend_->clear();
    h.engine_->request_switch_track(1, "b/01.mp3");
    EXPECT_EQ(h.step(), "waiting");
    // The first entry with that base name wins, even before the exact path.
    EXPECT_EQ(
        h.actions(),
        (QStringList{"stop_course", "status 课表：已切换到 01.mp3（下节课开始播放）", "config 1 a/01.mp3 00:00"}));
    h.backend_->clear();
    h.steps(3);
    EXPECT_TRUE(h.backend_->calls().isEmpty());
    h.tick_at(10, 0);
    EXPECT_EQ(h.actions().filter("play_course"), QStringList{"play_course a/01.mp3 0 audio"});

    // An empty name plays (or keeps) the first file; a missing row is ignored.
    h.backend_->clear();
    h.engine_->request_switch_track(1, "");
    h.engine_->request_switch_track(7, "a/02.mp3");
    h.step();
    EXPECT_EQ(h.actions().filter("play_course"), QStringList{"play_course a/01.mp3 0 audio"});
    EXPECT_EQ(h.backend_->statuses(), QStringList{"课表：已切换曲目 ，从 00:00 开始播放"});
}

TEST(EngineRequests, SwitchRequestArgumentsAndRowsWithoutFiles)
{
    EngineHarness h;
    prepare(h);
    EXPECT_TRUE(h.engine_->request_switch_track(Json("1"), "a/02.mp3"));
    EXPECT_FALSE(h.engine_->request_switch_track(Json("x"), "a/02.mp3"));
    EXPECT_FALSE(h.engine_->request_switch_track(Json(), "a/02.mp3"));
    h.tick_at(9, 0);
    EXPECT_EQ(
        h.actions(),
        (QStringList{"stop_course", "status 课表：已切换到 02.mp3（下节课开始播放）", "config 1 a/02.mp3 00:00"}));

    EngineHarness empty;
    Json cfg = empty.config();
    empty.row(cfg)["course_dir"] = empty.data_.file("nothing").toStdString();
    empty.make_engine(cfg);
    empty.engine_->request_switch_track(0, "x.mp3", true);
    empty.tick_at(9, 0);
    EXPECT_EQ(empty.actions(), QStringList{"status 课表：课程目录里没有可播放的音视频文件"});
    EXPECT_EQ(empty.store_->load()["rows"][0]["start_file"], ""); // nothing saved
}

TEST(EngineProgress, SavesRowChangesAndReportsThem)
{
    EngineHarness h;
    prepare(h, false);
    h.set_duration("02.mp3", 7200);
    h.tick_at(8, 0);
    h.backend_->set_steady_report(report(false, 3725.0, 7200.0));
    h.step();
    h.tick_at(8, 45);
    EXPECT_EQ(h.backend_->statuses().last(), "课表：语文 结束，进度 a/02.mp3 01:02");
    const std::vector<ScheduleRowChange> changes = h.backend_->changes();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].row, 0);
    EXPECT_EQ(changes[0].course_dir, h.courses_);
    EXPECT_EQ(changes[0].file, "a/02.mp3");
    EXPECT_EQ(changes[0].pos, "01:02");
    EXPECT_FALSE(changes[0].start_file);

    // Only the row's progress is written: other edits of the file stay.
    h.store_->update([](Json& cfg) { cfg["rows"][1]["name"] = "物理"; });
    h.tick_at(10, 0);
    h.tick_at(10, 45);
    const Json stored = h.store_->load();
    EXPECT_EQ(stored["rows"][1]["name"], "物理");
    EXPECT_EQ(stored["rows"][1]["progress"]["file"], "a/02.mp3");
}

TEST(EngineProgress, AnUnwritableDataFolderLeavesOneEntryAndPlaybackGoesOn)
{
    EngineHarness h;
    const QString folder = h.data_.file("cfg");
    h.store_path_ = folder + "/schedule.json";
    prepare(h, false);
    h.tick_at(8, 0);
    // Root may write anywhere, so its folder is replaced by a file instead.
    if (geteuid() != 0) {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    } else {
        ASSERT_TRUE(QDir().rename(folder, folder + ".away"));
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    h.backend_->clear();
    h.engine_->request_switch_track(0, "b/03.mp3");
    EXPECT_EQ(h.step(), "playing");
    const QStringList errors = h.engine_->state_snapshot().errors;
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("persist: ")) << errors[0].toStdString();
    EXPECT_TRUE(h.backend_->changes().empty());
    EXPECT_EQ(h.step(), "playing");
    EXPECT_EQ(h.actions().filter("progress").last(), "progress 0 b/03.mp3 1/100");
    if (geteuid() != 0) {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    } else {
        QFile::remove(folder);
        QDir().rename(folder + ".away", folder);
    }
}

TEST(EngineProgress, ARowGoneFromTheTableSavesNothing)
{
    EngineHarness h;
    prepare(h, false);
    h.tick_at(10, 0);
    Json cfg = h.store_->load();
    cfg["rows"].erase(1);
    h.store_->save(cfg);
    h.engine_->reload(cfg);
    h.backend_->clear();
    h.step();
    EXPECT_EQ(h.actions(), (QStringList{"stop_course", "status 课表： 结束，进度 a/02.mp3 00:01"}));
    EXPECT_TRUE(h.backend_->changes().empty());
    EXPECT_TRUE(h.engine_->state_snapshot().errors.isEmpty());
}

TEST(EngineLifecycle, SnapshotIdleTicksAndStops)
{
    EngineHarness h;
    prepare(h, false);
    EngineSnapshot snap = h.engine_->state_snapshot();
    EXPECT_FALSE(snap.running);
    EXPECT_FALSE(snap.playing);
    EXPECT_FALSE(snap.active_key);
    EXPECT_TRUE(snap.rows.empty());

    h.engine_->stop();
    h.engine_->stop();
    EXPECT_EQ(h.tick_at(7, 0), "waiting");
    EXPECT_TRUE(h.backend_->calls().isEmpty());

    EXPECT_EQ(h.tick_at(8, 0), "playing");
    h.backend_->clear();
    h.engine_->stop(false);
    EXPECT_EQ(h.actions(), QStringList{"stop_course"});
    h.engine_->stop(false);
    EXPECT_EQ(h.actions(), QStringList{"stop_course"});
    EXPECT_FALSE(h.engine_->state_snapshot().active_key);
    // The slot current after the stop counts as new: entered again, no exit.
    h.backend_->clear();
    h.step();
    EXPECT_EQ(h.actions().mid(0, 2),
              (QStringList{"status 课表：语文 08:00-08:45 开始", "play_course a/02.mp3 60 audio"}));

    // Not running: leave the slot once, then idle without calls.
    Json off = h.store_->load();
    off["running"] = false;
    h.engine_->reload(off);
    h.backend_->clear();
    EXPECT_EQ(h.step(), "idle");
    EXPECT_EQ(h.actions().first(), "stop_course");
    EXPECT_TRUE(h.backend_->statuses().last().startsWith("课表：语文 结束"));
    h.backend_->clear();
    EXPECT_EQ(h.step(), "idle");
    EXPECT_TRUE(h.backend_->calls().isEmpty());
}

TEST(EngineLifecycle, ReloadKeepsPlaybackAndRebuildsAChangedFolderAtTheNextEntry)
{
    EngineHarness h;
    prepare(h, false);
    h.tick_at(8, 0);
    h.steps(5);
    Json cfg = h.store_->load();
    cfg["rows"][0]["name"] = "语文二";
    cfg["rows"][0]["weekdays"]["0"][0]["end"] = "08:50";
    h.engine_->reload(cfg);
    h.backend_->clear();
    h.step();
    EXPECT_EQ(h.actions(), QStringList{"progress 0 a/02.mp3 66/100"});

    const QString other = h.data_.file("other");
    QDir().mkpath(other);
    QFile(other + "/x.mp3").open(QIODevice::WriteOnly);
    cfg["rows"][0]["course_dir"] = other.toStdString();
    h.engine_->reload(cfg);
    h.step();
    EXPECT_EQ(h.row_state()->files, 4); // the playing cursor is left alone
    h.tick_at(8, 50);
    h.backend_->clear();
    h.tick_at(8, 0, 0, 7);
    EXPECT_EQ(h.actions().filter("play_course"), QStringList{"play_course " + other + "/x.mp3 0 audio"});
    EXPECT_EQ(h.row_state()->files, 1);
    EXPECT_EQ(h.row_state()->played_days, 1);
}

TEST(EngineProgress, AReloadMadeBeforeTheGuiMergedKeepsTheSavedPosition)
{
    EngineHarness h;
    h.add_files({"01.mp3", "02.mp3"});
    Json cfg = h.config();
    h.row(cfg)["progress"] = Json{{"file", "01.mp3"}, {"pos", "00:00"}};
    h.make_engine(cfg);
    h.tick_at(8, 0);
    h.backend_->queue_reports({report(false, 1500.0)});
    h.step();
    h.tick_at(8, 45);
    EXPECT_EQ(h.store_->load()["rows"][0]["progress"]["pos"], "00:25");

    const auto next_monday_start = [&h](int week) {
        h.backend_->clear();
        h.tick_at(8, 0, 0, 7 * week);
        const QString play = h.actions().filter("play_course").value(0);
        h.tick_at(8, 45, 0, 7 * week);
        return play;
    };
    h.engine_->reload(cfg); // the GUI's copy from before the save
    EXPECT_EQ(next_monday_start(1), "play_course 01.mp3 1500 audio");

    Json merged = h.store_->load();                                             // the GUI took the change in
    merged["rows"][0]["progress"] = Json{{"file", "02.mp3"}, {"pos", "00:00"}}; // and the user chose anew
    h.engine_->reload(merged);
    EXPECT_EQ(next_monday_start(2), "play_course 02.mp3 0 audio");
}
