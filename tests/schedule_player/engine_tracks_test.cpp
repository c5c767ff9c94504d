// One course file from start to end: lengths and positions from the player
// or the engine's clock, the kinds of end, the play modes and the guard
// against a player that keeps exiting at once.
#include "platform/fs_name_codec.h"
#include "schedule_player/engine_harness.h"

#include <gtest/gtest.h>

using namespace brindle;
using namespace brindle::schedule_player;
using namespace brindle::schedule_player::test;

namespace engine_tracks_test {

// Files 01.mp3 … of `length` seconds in a running row, entered at 08:00.
struct Playing {
    explicit Playing(int files = 2, std::optional<double> length = 100.0, const char* mode = "顺序播放",
                     const std::function<void(Json&)>& adjust = {})
    {
        QStringList names;
        for (int i = 1; i <= files; ++i)
            names << QStringLiteral("%1.mp3").arg(i, 2, 10, QLatin1Char('0'));
        h_.add_files(names);
        if (length) {
            for (const QString& name : names)
                h_.set_duration(name, *length);
        }
        Json cfg = h_.config();
        h_.row(cfg)["play_mode"] = mode;
        if (adjust)
            adjust(cfg);
        h_.make_engine(cfg);
        h_.tick_at(8, 0);
        h_.backend_->clear();
    }
    QStringList plays() const { return h_.actions().filter("play_course"); }
    QString last_progress() const
    {
        return h_.actions().filter("progress").value(h_.actions().filter("progress").size() - 1);
    }

    EngineHarness h_;
};

} // namespace engine_tracks_test

using namespace engine_tracks_test;

TEST(EngineTracks, PlayerLengthAndPositionAreTakenWithinTwoSeconds)
{
    const std::pair<double, int> lengths[] = {{95, 95}, {102, 102}, {103, 100}};
    for (const auto& [reported, kept] : lengths) {
        Playing p;
        p.h_.backend_->set_steady_report(report(false, std::nullopt, reported));
        p.h_.step();
        EXPECT_EQ(p.h_.row_state()->duration, kept) << reported;
    }

    Playing taken;
    taken.h_.backend_->queue_reports({report(false, 102.0, 100.0)});
    taken.h_.step();
    EXPECT_EQ(taken.h_.actions().mid(0, 3),
              (QStringList{"progress 0 01.mp3 100/100", "clear_finished", "stop_course"}));
    EXPECT_EQ(taken.plays(), QStringList{"play_course 02.mp3 0 audio"});

    Playing ignored;
    ignored.h_.backend_->queue_reports({report(false, 103.0, 100.0)});
    ignored.h_.step();
    EXPECT_EQ(ignored.h_.actions(), QStringList{"progress 0 01.mp3 1/100"});
}

TEST(EngineTracks, UnconfirmedExternalPlayerCountsNoTime)
{
    Playing p;
    p.h_.backend_->set_ext_started(false);
    p.h_.steps(10);
    EXPECT_EQ(p.h_.actions(), QStringList(10, "progress 0 01.mp3 0/100"));
    p.h_.backend_->set_ext_started(true);
    p.h_.backend_->clear();
    p.h_.steps(3);
    EXPECT_EQ(p.h_.actions(),
              (QStringList{"progress 0 01.mp3 1/100", "progress 0 01.mp3 2/100", "progress 0 01.mp3 3/100"}));
    p.h_.backend_->clear();
    p.h_.steps(97);
    EXPECT_EQ(p.h_.actions().mid(96, 2), (QStringList{"progress 0 01.mp3 100/100", "clear_finished"}));
}

TEST(EngineTracks, EachKindOfEnd)
{
    // Single-track loop: a normal end replays the file, a closed player moves on.
    struct Case {
        const char* what;
        std::optional<double> length;
        SchedulePollReport at_40;
        const char* last_progress;
        const char* next_play;
    };
    const Case cases[] = {
        {"player closed by the user", 100.0, report(false, std::nullopt, std::nullopt, true),
         "progress 0 01.mp3 40/100", "play_course 02.mp3 0 audio"},
        {"closed, length unknown", std::nullopt, report(false, std::nullopt, std::nullopt, true),
         "progress 0 01.mp3 40/0", "play_course 02.mp3 0 audio"},
        {"finished and closed", 100.0, report(true, std::nullopt, std::nullopt, true), "progress 0 01.mp3 100/100",
         "play_course 01.mp3 0 audio"},
        {"built-in player finished early", 100.0, report(true, 38.0), "progress 0 01.mp3 100/100",
         "play_course 01.mp3 0 audio"},
        {"three values: no exit", 100.0, report(false, std::nullopt, 100.0), "progress 0 01.mp3 40/100", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Playing p(2, c.length, "单曲循环");
        p.h_.steps(39);
        p.h_.backend_->clear();
        p.h_.backend_->queue_reports({c.at_40});
        p.h_.step();
        EXPECT_EQ(p.last_progress().isEmpty() ? QString() : p.h_.actions().filter("progress").first(), c.last_progress);
        EXPECT_EQ(p.plays().value(0), c.next_play ? QString(c.next_play) : QString());
    }

    // By length on the engine's own clock.
    Playing by_clock(2, 3.0);
    by_clock.h_.steps(3);
    EXPECT_EQ(by_clock.plays(), QStringList{"play_course 02.mp3 0 audio"});
    EXPECT_TRUE(by_clock.h_.actions().contains("progress 0 01.mp3 3/3"));
}

TEST(EngineTracks, SequentialPlaysTheGroupThenCloses)
{
    Playing p(3, 2.0);
    p.h_.steps(6);
    EXPECT_EQ(p.plays(), (QStringList{"play_course 02.mp3 0 audio", "play_course 03.mp3 0 audio"}));
    EXPECT_EQ(p.h_.actions().filter("config"), (QStringList{"config 0 02.mp3 00:00", "config 0 03.mp3 00:00"}));
    EXPECT_EQ(p.h_.backend_->statuses(),
              (QStringList{"课表：语文 自动播放下一首 02.mp3", "课表：语文 自动播放下一首 03.mp3",
                           "课表：语文 播放列表已结束，播放器已关闭（03.mp3）"}));
    EXPECT_EQ(p.h_.row_state()->cur, 2);
    EXPECT_EQ(p.h_.engine_->state_snapshot().playing, false);
    p.h_.backend_->clear();
    EXPECT_EQ(p.h_.steps(5), "waiting");
    EXPECT_TRUE(p.h_.backend_->calls().isEmpty());
}

TEST(EngineTracks, MultiLoopReturnsToTheGroupsFirstFile)
{
    Playing p(5, 15 * 60.0, "多曲循环", [](Json& cfg) { cfg["rows"][0]["start_file"] = "02.mp3"; });
    EXPECT_EQ(p.h_.row_state()->group_start, 1);
    EXPECT_EQ(p.h_.row_state()->group_end, 4);
    for (int i = 0; i < 3; ++i) {
        p.h_.backend_->queue_reports({report(true)});
        p.h_.step();
    }
    EXPECT_EQ(p.plays(),
              (QStringList{"play_course 03.mp3 0 audio", "play_course 04.mp3 0 audio", "play_course 02.mp3 0 audio"}));
    EXPECT_EQ(p.h_.actions().filter("config").last(), "config 0 02.mp3 00:00");
    EXPECT_EQ(p.h_.backend_->statuses().last(), "课表：语文 播放列表已播完，已从当天第一个文件重新播放 02.mp3");
}

TEST(EngineTracks, SingleLoopLimits)
{
    Playing counted(2, 2.0, "单曲循环", [](Json& cfg) { cfg["rows"][0]["loop_count"] = 3; });
    counted.h_.steps(10);
    EXPECT_EQ(counted.plays(), QStringList(2, "play_course 01.mp3 0 audio")); // three plays in all
    EXPECT_EQ(counted.h_.backend_->statuses(), QStringList{"课表：语文 循环次数已达到，播放器已关闭（01.mp3）"});
    EXPECT_EQ(counted.h_.row_state()->rounds, 0);

    Playing endless(2, 2.0, "单曲循环");
    endless.h_.steps(20);
    EXPECT_EQ(endless.plays(), QStringList(10, "play_course 01.mp3 0 audio"));

    // Two days already played on the day of a second slot: the first end closes.
    EngineHarness h;
    h.add_files({"01.mp3", "02.mp3"});
    h.set_duration("01.mp3", 2.0);
    Json cfg = h.config();
    h.row(cfg)["weekdays"]["1"] =
        Json::array({Json{{"start", "08:00"}, {"end", "08:45"}}, Json{{"start", "09:00"}, {"end", "09:45"}}});
    h.row(cfg)["play_mode"] = "单曲循环";
    h.row(cfg)["loop_days"] = 2;
    h.make_engine(cfg);
    h.tick_at(8, 0, 0, 0);
    h.tick_at(8, 45, 0, 0);
    h.tick_at(8, 0, 0, 1);
    h.tick_at(8, 45, 0, 1);
    h.tick_at(9, 0, 0, 1);
    h.backend_->clear();
    h.steps(2);
    EXPECT_EQ(h.backend_->statuses(), QStringList{"课表：语文 循环次数已达到，播放器已关闭（01.mp3）"});
}

TEST(EngineTracks, QuickExitsInARowStopAutomaticPlay)
{
    const SchedulePollReport exited = report(false, std::nullopt, std::nullopt, true);
    Playing p(5, 100.0);
    for (int i = 0; i < 3; ++i) {
        p.h_.backend_->queue_reports({exited});
        p.h_.step();
    }
    EXPECT_EQ(p.plays(), (QStringList{"play_course 02.mp3 0 audio", "play_course 03.mp3 0 audio"}));
    EXPECT_EQ(p.h_.backend_->statuses().last(), "课表：播放器连续多次异常退出，已停止自动续播（请检查播放器路径）");
    EXPECT_FALSE(p.h_.engine_->state_snapshot().playing);

    // A close at exactly 2.0 s is no quick exit and starts the count again.
    Playing slow(6, 100.0);
    for (double wait : {1.0, 1.0, 2.0, 1.0, 1.0}) {
        slow.h_.backend_->queue_reports({exited});
        slow.h_.step(wait);
    }
    EXPECT_EQ(slow.plays().size(), 5);
    EXPECT_TRUE(slow.h_.engine_->state_snapshot().playing);

    // The group's end decides on its last file, not the guard.
    Playing last(3, 100.0);
    for (int i = 0; i < 2; ++i) {
        last.h_.backend_->queue_reports({exited});
        last.h_.step();
    }
    last.h_.backend_->queue_reports({exited});
    last.h_.step();
    EXPECT_EQ(last.h_.backend_->statuses().last(), "课表：语文 播放列表已结束，播放器已关闭（03.mp3）");
}

TEST(EngineTracks, ABackendWithoutOperationsStillRunsWholeSlots)
{
    EngineHarness h;
    h.backend_.reset();
    h.add_files({"01.mp3", "02.mp3"});
    h.set_duration("01.mp3", 3.0);
    Json cfg = h.config();
    h.row(cfg)["start_reminder"] = "tip.wav";
    h.row(cfg)["end_reminder"] = "bye.wav";
    h.store_ = std::make_unique<schedule_mode::ScheduleStore>(h.data_.file("schedule.json"));
    h.store_->save(cfg);
    ScheduleEngineOptions options;
    options.clock = [&h] { return h.wall_; };
    options.monotonic = [&h] { return h.mono_; };
    options.store = h.store_.get();
    options.music_folder = h.music_;
    h.engine_ = ScheduleEngine::create(std::make_shared<ScheduleMediaBackend>(), cfg, options);
    h.tick_at(8, 0);
    // Ticks that find a course open poll it; the one that starts it does not.
    int playing_ticks = 0;
    QString before = h.step();
    for (int i = 0; i < 80; ++i) {
        playing_ticks += before == "playing";
        before = h.step();
    }
    h.tick_at(8, 45);
    const QStringList errors = h.engine_->state_snapshot().errors;
    EXPECT_EQ(errors.size(), playing_ticks);
    EXPECT_GT(playing_ticks, 10);
    for (const QString& e : errors)
        EXPECT_TRUE(e.startsWith("poll: brindle::schedule_player::MissingBackendOperation('")) << e.toStdString();
    EXPECT_EQ(h.store_->load()["rows"][0]["progress"]["file"], "02.mp3");
}

TEST(EngineTracks, FailingPollAndFailingCallsAreRecordedAndTimedByTheClock)
{
    Playing p(2, 3.0);
    p.h_.backend_->fail({"poll", "on_status", "play_course"});
    p.h_.steps(3);
    const QStringList errors = p.h_.engine_->state_snapshot().errors;
    EXPECT_EQ(errors.filter("poll: std::runtime_error('poll failed')").size(), 3);
    EXPECT_TRUE(errors.contains("play_course: std::runtime_error('play_course failed')"));
    EXPECT_TRUE(errors.contains("on_status: std::runtime_error('on_status failed')"));
    EXPECT_EQ(p.h_.row_state()->cur, 1); // ended by length, moved on regardless
    EXPECT_TRUE(p.h_.engine_->state_snapshot().playing);
}

TEST(EngineTracks, AClosedFileOfUnknownLengthShowsWhereItStopped)
{
    Playing p(1, std::nullopt);
    p.h_.steps(7);
    p.h_.backend_->queue_reports({report(true)});
    p.h_.step();
    EXPECT_EQ(p.h_.row_state()->duration, 8);
    p.h_.backend_->clear();
    p.h_.steps(3);
    EXPECT_TRUE(p.h_.backend_->calls().isEmpty());
}

// Names the way the disk holds them: Chinese, spaces and quotes, and bytes
// that are not UTF-8, from the folder's scan to the backend.
TEST(EngineTracks, EveryFileNameOfTheFolderReachesTheBackend)
{
    EngineHarness h;
    const QString not_utf8 = fs_decode("bad\xff.wav");
    h.add_files({QStringLiteral("01_第一课.wav"), QStringLiteral("02 a 'b'.wav"), not_utf8});
    h.make_engine(h.config());
    h.tick_at(8, 0);
    for (int i = 0; i < 3; ++i)
        h.backend_->queue_reports({report(true)});
    h.steps(3);
    const QStringList plays = h.actions().filter("play_course");
    ASSERT_EQ(plays.size(), 3) << h.actions().join("\n").toStdString();
    EXPECT_TRUE(plays[0].contains(QStringLiteral("01_第一课.wav")));
    EXPECT_TRUE(plays[1].contains(QStringLiteral("02 a 'b'.wav")));
    EXPECT_TRUE(plays[2].contains(not_utf8));
}
