#include "schedule_player/course_playlist.h"
#include "schedule_player/reminder_timing.h"
#include "schedule_player/row_runtime.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include "schedule_player/qt_printers.h"

#include <gtest/gtest.h>
#include <map>

using namespace brindle;
using namespace brindle::schedule_player;

namespace {

Json row_with(const char* start_file, const char* progress_file, const char* pos = "")
{
    return Json{{"course_dir", "/courses"},
                {"start_file", start_file},
                {"progress", Json{{"file", progress_file}, {"pos", pos}}}};
}

DurationFn fixed_duration(double seconds)
{
    return [seconds](const QString&) { return seconds; };
}

// A PCM WAV file of 8 kHz mono 8-bit samples lasting `seconds`.
void write_wav(const QString& path, double seconds)
{
    const quint32 rate = 8000;
    const quint32 data = quint32(seconds * rate);
    QByteArray bytes;
    const auto le = [&bytes](quint32 v, int n) {
        for (int i = 0; i < n; ++i)
            bytes.append(char((v >> (8 * i)) & 0xFF));
    };
    bytes += "RIFF";
    le(36 + data, 4);
    bytes += "WAVEfmt ";
    le(16, 4), le(1, 2), le(1, 2), le(rate, 4), le(rate, 4), le(1, 2), le(8, 2);
    bytes += "data";
    le(data, 4);
    bytes += QByteArray(int(data), char(0x80));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(CoursePlaylist, StartIndexPrefersTheStartFileThenTheProgressFile)
{
    const QStringList three{"a/01.mp3", "a/02.mp3", "b/03.mp3"};
    EXPECT_EQ(start_index(three, row_with("b/03.mp3", "a/02.mp3")), 2);
    EXPECT_EQ(start_index({"a/01.mp3", "a/02.mp3"}, row_with("b/03.mp3", "a/02.mp3")), 1);
    EXPECT_EQ(start_index(three, row_with("", "")), 0);
    EXPECT_EQ(start_index(three, Json::object()), 0);
    // The first entry matching by text or final component wins, in list order.
    EXPECT_EQ(start_index({"a/01.mp3", "b/01.mp3"}, row_with("b/01.mp3", "")), 0);
    EXPECT_EQ(start_index({"a/01.mp3", "b/01.mp3"}, row_with("01.mp3", "")), 0);
    EXPECT_EQ(start_index({"x.mp3", "sub/01.mp3"}, row_with("C:01.mp3", "")), 1);
    EXPECT_EQ(start_index({}, row_with("a", "b")), 0);
}

TEST(CoursePlaylist, StartPositionReadsOldMinutesSecondsOnlyPastTheEnd)
{
    const Json row = row_with("", "a/01.mp3", "00:22");
    const std::pair<double, int> by_duration[] = {{600, 22}, {1800, 1320}, {20, 0}, {0, 1320}};
    for (const auto& [duration, expected] : by_duration)
        EXPECT_EQ(start_position(row, "a/01.mp3", fixed_duration(duration)), expected) << duration;

    EXPECT_EQ(start_position(row_with("", "a/01.mp3", "01:02:03"), "a/01.mp3", fixed_duration(600)), 62);
    EXPECT_EQ(start_position(row, "a/02.mp3", fixed_duration(1800)), 0);
    EXPECT_EQ(start_position(row_with("", "01.mp3", "00:22"), "sub/01.mp3", fixed_duration(1800)), 1320);
    EXPECT_EQ(start_position(row, "", fixed_duration(1800)), 0);
    EXPECT_EQ(start_position(row_with("", "a/01.mp3", "zz"), "a/01.mp3", fixed_duration(600)), 0);
    // A failing probe counts as an unknown length.
    const DurationFn failing = [](const QString&) -> double { throw std::runtime_error("unreadable"); };
    EXPECT_EQ(start_position(row, "a/01.mp3", failing), 1320);
    // The probe is asked for the file's full path.
    QString asked;
    start_position(row, "a/01.mp3", [&asked](const QString& p) {
        asked = p;
        return 0.0;
    });
    EXPECT_EQ(asked, "/courses/a/01.mp3");
}

TEST(CoursePlaylist, NextGroupStartAndLoopDays)
{
    const QStringList five{"1.mp3", "2.mp3", "3.mp3", "4.mp3", "5.mp3"};
    EXPECT_EQ(next_group_start(five, row_with("", "5.mp3"), 1), 0);
    EXPECT_EQ(next_group_start(five, row_with("", ""), 2), 3);
    EXPECT_EQ(next_group_start(five, row_with("", ""), 4), 0);
    EXPECT_EQ(next_group_start(five, row_with("2.mp3", "gone.mp3"), 2), 3); // no fall back to the start file
    EXPECT_EQ(next_group_start(five, row_with("2.mp3", ""), 4), 2);
    EXPECT_EQ(next_group_start(five, row_with("", ""), -7), 4);
    EXPECT_EQ(next_group_start({}, row_with("", "1.mp3"), 3), 0);

    const QSet<QString> two{"2024-03-04", "2024-03-05"};
    const QSet<QString> three{"2024-03-04", "2024-03-05", "2024-03-06"};
    EXPECT_FALSE(loop_day_reached(Json{{"loop_days", 3}}, two));
    EXPECT_TRUE(loop_day_reached(Json{{"loop_days", 3}}, three));
    EXPECT_TRUE(loop_day_reached(Json{{"loop_days", 2.9}}, two));
    EXPECT_TRUE(loop_day_reached(Json{{"loop_days", "2"}}, two));
    EXPECT_FALSE(loop_day_reached(Json{{"loop_days", 0}}, three));
    EXPECT_FALSE(loop_day_reached(Json::object(), three));
}

TEST(CoursePlaylist, CoursePathsAndVideoFiles)
{
    const Json windows_row{{"course_dir", "D:\\课程"}};
    EXPECT_EQ(course_path(windows_row, "第1单元/01.mp3", CoursePathForm::Windows), "D:\\课程\\第1单元\\01.mp3");
    EXPECT_EQ(course_path(Json{{"course_dir", "D:\\课程\\"}}, "01.mp3", CoursePathForm::Windows), "D:\\课程\\01.mp3");
    EXPECT_EQ(course_path(windows_row, "", CoursePathForm::Windows), "");
    EXPECT_EQ(course_path(Json{{"course_dir", "/home/u/课程"}}, "第1单元/01.mp3"), "/home/u/课程/第1单元/01.mp3");
    EXPECT_EQ(course_path(Json{{"course_dir", "/home/u/"}}, "01.mp3"), "/home/u/01.mp3");
    EXPECT_EQ(course_path(Json::object(), "01.mp3"), "01.mp3");

    for (const char* video : {"lesson.MP4", "a/b.ts", "x.mkv"})
        EXPECT_TRUE(is_video(video)) << video;
    for (const char* audio : {"a/b.mp3", "noext", "", ".mp4", "a.mp4/b"})
        EXPECT_FALSE(is_video(audio)) << audio;
}

TEST(CoursePlaylist, FileAtWrapsAndRefusesNegativeIndexes)
{
    RowRuntime rt;
    EXPECT_EQ(rt.file_at(0), "");
    rt.files = {"a.mp3", "b.mp3"};
    EXPECT_EQ(rt.file_at(-1), "");
    EXPECT_EQ(rt.file_at(1), "b.mp3");
    EXPECT_EQ(rt.file_at(2), "a.mp3");
}

TEST(ReminderTiming, ReminderSecondsFromAnyStoredValue)
{
    const std::pair<Json, int> cases[] = {
        {Json(), 60}, {Json(nullptr), 60}, {Json("abc"), 60},  {Json("90"), 90}, {Json(90.9), 90},
        {Json(0), 0}, {Json(-5), 0},       {Json(4000), 3600}, {Json("-7"), 0},  {Json::array(), 60},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(reminder_seconds(Json{{"reminder_seconds", value}}), expected) << value.dump();
    }
    EXPECT_EQ(reminder_seconds(Json::object()), 60);
    EXPECT_EQ(reminder_seconds(Json()), 60);
}

TEST(ReminderTiming, CourseDelayOnRealSoundFiles)
{
    QTemporaryDir music;
    write_wav(music.filePath("tip.wav"), 42.5);
    write_wav(music.filePath("ring.wav"), 3.0);
    QFile::copy(music.filePath("tip.wav"), music.filePath("broken.wav"));
    QFile broken(music.filePath("broken.wav"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not a sound");
    broken.close();

    const auto cfg = [](Json seconds, const char* ring) {
        return Json{{"reminder_seconds", seconds}, {"pre_start_ring", ring}};
    };
    struct Case {
        Json cfg;
        bool has_reminder;
        const char* name;
        long long expected;
    };
    const Case cases[] = {
        {cfg(60, ""), false, "tip.wav", 0},
        {Json::object(), true, "", 65000},
        {cfg(0, ""), true, "tip.wav", 47500},
        {cfg(30, ""), true, "tip.wav", 35000},
        {cfg(30, " ring.wav "), true, "tip.wav", 38000},
        {cfg(60, ""), true, "broken.wav", 65000},
        {cfg(0, ""), true, "broken.wav", 5000},
        {cfg(0, "ring.wav"), true, "missing.wav", 8000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(course_delay_ms(c.cfg, c.has_reminder, c.name, music.path()), c.expected) << c.cfg.dump() << c.name;
    // No music folder: the configured length alone.
    EXPECT_EQ(course_delay_ms(cfg(30, "ring.wav"), true, "tip.wav", QString()), 35000);
}

TEST(ReminderTiming, ProbeFileAndStartSecond)
{
    const QStringList files{"a/01.mp3", "a/02.mp3"};
    const Json row = row_with("", "a/02.mp3", "00:03");
    EXPECT_EQ(probe_file(files, row), "a/02.mp3");
    EXPECT_EQ(probe_start_sec(files, row, fixed_duration(3600)), 180);
    EXPECT_EQ(probe_file({}, row), "");
    EXPECT_EQ(probe_start_sec({}, row, fixed_duration(3600)), 0);
}
