#include "schedule_mode/schedule_store.h"
#include "support/temp_data_dir.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

using namespace brindle;
using namespace brindle::schedule_mode;
using brindle::test::read_bytes;
using brindle::test::TempDataDir;
using brindle::test::write_bytes;

namespace {

Json parse(const char* text)
{
    return Json::parse(text);
}

Json slot(const char* start, const char* end)
{
    return Json{{"start", start}, {"end", end}};
}

} // namespace

TEST(ReminderClamp, ReadsEveryKindOfStoredValue)
{
    const std::pair<Json, int> cases[] = {
        {Json("90"), 90},
        {Json(" 75 "), 75},
        {Json(12.9), 12},
        {Json(-0.5), 0},
        {Json(-5), 0},
        {Json(0), 0},
        {Json(7200), 3600},
        {Json(true), 1},
        {Json(false), 0},
        {Json("1.5"), 60},
        {Json("abc"), 60},
        {Json(), 60},
        {Json("-7"), 0},
        {Json("＋9"), 60},
        {Json("９０"), 90},
        {Json(1e300), 3600},
        {Json(18446744073709551615ULL), 3600},
        {Json::array(), 60},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(clamp_reminder_seconds(value), expected) << value.dump();
}

TEST(ScheduleNormalize, TopLevelMembersAndRowCounts)
{
    const Json cfg = _normalize(parse(R"({"version":7,"extra":1,"first_col":"其他","reminder_seconds":"90",
                                          "running":3,"audio_player":null,"rows":[{},5,{"play_mode":"多曲循环"}]})"));
    EXPECT_EQ(cfg["version"], 1);
    EXPECT_FALSE(cfg.contains("extra"));
    EXPECT_EQ(cfg["first_col"], "课程");
    EXPECT_EQ(cfg["reminder_seconds"], 90);
    EXPECT_EQ(cfg["running"], 3);
    EXPECT_TRUE(cfg["audio_player"].is_null());
    ASSERT_EQ(cfg["rows"].size(), 3u);
    EXPECT_EQ(cfg["rows"][1], new_row());
    EXPECT_EQ(cfg["rows"][2]["play_mode"], "多曲循环");
    EXPECT_EQ(_normalize(parse(R"({"first_col":"事项"})"))["first_col"], "事项");

    for (const char* text : {R"({})", R"({"rows":null})", R"({"rows":[]})", R"([1,2])", R"("x")"})
        EXPECT_EQ(_normalize(parse(text)), default_config()) << text;
    Json many = Json::object();
    many["rows"] = Json::array();
    for (int i = 0; i < 25; ++i)
        many["rows"].push_back(Json::object());
    EXPECT_EQ(_normalize(many)["rows"].size(), 25u);
    std::vector<std::string> keys;
    const Json ordered = _normalize(parse(R"({"running":true,"version":3,"first_col":"事项"})"));
    for (const auto& item : ordered.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"version", "first_col", "rows", "audio_player", "video_player",
                                        "pre_start_ring", "pre_end_ring", "running", "reminder_seconds"}));
}

TEST(ScheduleNormalize, RowsKeepStoredValuesAndDropForeignOnes)
{
    const Json stored = parse(R"({"rows":[{"loop_days":"3","name":"语文","x":1,"play_mode":null,
        "weekdays":{"7":[1],"0":[{"start":"08:00","end":"08:45"},{"start":"","end":"09:00"},"bare"],
                    "2":[{"start":"10:00","end":"11:00"},{"start":"08:00","end":"09:00"}]},
        "progress":{"file":"a.mp3"}}]})");
    const Json row = _normalize(stored)["rows"][0];
    EXPECT_EQ(row["name"], "语文");
    EXPECT_EQ(row["loop_days"], "3");
    EXPECT_EQ(row["play_mode"], "顺序播放");
    EXPECT_FALSE(row.contains("x"));
    EXPECT_EQ(row["weekdays"].size(), 7u);
    EXPECT_EQ(row["weekdays"]["0"], Json::array({slot("08:00", "08:45")}));
    EXPECT_EQ(row["weekdays"]["2"], Json::array({slot("10:00", "11:00"), slot("08:00", "09:00")}));
    EXPECT_EQ(row["weekdays"]["6"], Json::array());
    EXPECT_EQ(row["progress"], (Json{{"file", "a.mp3"}, {"pos", ""}}));
    EXPECT_EQ(row.begin().key(), "name");

    for (const char* bad : {R"({"rows":[{"weekdays":[1]}]})", R"({"rows":[{"progress":5}]})", R"({"rows":true})",
                            R"({"rows":[{"weekdays":{"0":7}}]})"})
        EXPECT_THROW(_normalize(parse(bad)), std::runtime_error) << bad;
    EXPECT_NO_THROW(_normalize(parse(R"({"rows":[{"weekdays":[],"progress":0}]})")));
}

TEST(ScheduleFile, MissingFileGivesDefaultsAndCreatesNothing)
{
    TempDataDir data;
    const Json cfg = load_config();
    EXPECT_EQ(cfg, default_config());
    EXPECT_EQ(cfg["rows"].size(), 10u);
    EXPECT_FALSE(QFileInfo::exists(config_path()));
    EXPECT_EQ(config_path(), data.file("schedule.json"));
    EXPECT_EQ(music_dir(), data.file("music"));
}

TEST(ScheduleFile, SaveWritesTheFixedFormAndLeavesTheArgument)
{
    TempDataDir data;
    Json cfg = parse(R"({"rows":[{"loop_days":"3","name":"语文\"x","play_mode":"跳播",
                         "weekdays":{"0":[{"start":"08:00","end":"08:45"}]}}],"reminder_seconds":5})");
    const Json before = cfg;
    EXPECT_EQ(save_config(cfg), config_path());
    EXPECT_EQ(cfg, before);
    EXPECT_FALSE(QFileInfo::exists(config_path() + ".tmp"));
    const QByteArray golden =
        "{\r\n  \"version\": 1,\r\n  \"first_col\": \"课程\",\r\n  \"rows\": [\r\n    {\r\n"
        "      \"name\": \"语文\\\"x\",\r\n      \"weekdays\": {\r\n        \"0\": [\r\n          {\r\n"
        "            \"start\": \"08:00\",\r\n            \"end\": \"08:45\"\r\n          }\r\n        ],\r\n"
        "        \"1\": [],\r\n        \"2\": [],\r\n        \"3\": [],\r\n        \"4\": [],\r\n"
        "        \"5\": [],\r\n        \"6\": []\r\n      },\r\n      \"start_reminder\": \"\",\r\n"
        "      \"end_reminder\": \"\",\r\n      \"course_dir\": \"\",\r\n      \"start_file\": \"\",\r\n"
        "      \"progress\": {\r\n        \"file\": \"\",\r\n        \"pos\": \"\"\r\n      },\r\n"
        "      \"play_mode\": \"顺序播放\",\r\n      \"loop_days\": \"3\",\r\n      \"loop_count\": 0\r\n"
        "    }\r\n  ],\r\n  \"audio_player\": \"\",\r\n  \"video_player\": \"\",\r\n"
        "  \"pre_start_ring\": \"\",\r\n  \"pre_end_ring\": \"\",\r\n  \"running\": false,\r\n"
        "  \"reminder_seconds\": 5\r\n}";
    EXPECT_EQ(read_bytes(config_path()), golden);
    EXPECT_EQ(load_config(), _normalize(cfg));
}

TEST(ScheduleFile, UnreadableFilesLoadAsDefaultAndAreKeptAside)
{
    const QByteArray bad_files[] = {"\xEF\xBB\xBF{\"rows\":[]}", "{\"rows\": [{\"na", "{\"rows\":[{\"weekdays\":[1]}]}",
                                    "\xFF\xFE"};
    for (const QByteArray& bytes : bad_files) {
        TempDataDir data;
        write_bytes(config_path(), bytes);
        EXPECT_EQ(load_config(), default_config()) << bytes.toStdString();
        save_config(default_config());
        const QStringList aside = QDir(data.path()).entryList({"schedule.json.corrupt-*"}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(read_bytes(data.file(aside[0])), bytes);
    }
}

TEST(ScheduleFile, FailedSaveLeavesTheFileAsItWas)
{
    TempDataDir data;
    save_config(default_config());
    const QByteArray before = read_bytes(config_path());
    EXPECT_THROW(save_config(parse(R"({"rows":[{"progress":[1]}]})")), std::runtime_error);
    EXPECT_EQ(read_bytes(config_path()), before);
}

TEST(ScheduleStore, ProgressUpdatesNameTheirRow)
{
    TempDataDir data;
    Json cfg = default_config();
    cfg["rows"][1]["course_dir"] = "/courses/a";
    save_config(cfg);
    ScheduleStore& store = ScheduleStore::for_path(config_path());
    EXPECT_TRUE(store.update_progress(1, "/courses/a", "u1/01.mp3", "00:03", Json("u1/01.mp3")));
    EXPECT_FALSE(store.update_progress(1, "/courses/b", "x.mp3", "00:04"));
    EXPECT_FALSE(store.update_progress(10, "", "x.mp3", "00:04"));
    const Json row = load_config()["rows"][1];
    EXPECT_EQ(row["progress"], (Json{{"file", "u1/01.mp3"}, {"pos", "00:03"}}));
    EXPECT_EQ(row["start_file"], "u1/01.mp3");
}

// The settings side edits names while the engine side writes progress; a
// reader must always find a whole file, and both last changes must be kept.
TEST(ScheduleStore, TwoWritersNeverTearTheFileNorLoseTheLastChanges)
{
    TempDataDir data;
    Json cfg = default_config();
    cfg["rows"][1]["course_dir"] = "c";
    save_config(cfg);
    ScheduleStore& store = ScheduleStore::for_path(config_path());
    constexpr int rounds = 1000;
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!done) {
            const auto parsed = parse_json_bytes(read_bytes(config_path()).toStdString());
            if (!parsed || (*parsed)["rows"].size() != 10)
                ++torn;
        }
    });
    std::thread dialog([&] {
        for (int i = 0; i < rounds; ++i)
            store.update([i](Json& c) { c["rows"][0]["name"] = "课程" + std::to_string(i); });
    });
    std::thread engine([&] {
        for (int i = 0; i < rounds; ++i)
            store.update_progress(1, "c", "f.mp3", std::to_string(i));
    });
    dialog.join();
    engine.join();
    done = true;
    reader.join();
    EXPECT_EQ(torn, 0);
    const Json last = load_config();
    EXPECT_EQ(last["rows"][0]["name"], "课程" + std::to_string(rounds - 1));
    EXPECT_EQ(last["rows"][1]["progress"]["pos"], std::to_string(rounds - 1));
    EXPECT_TRUE(QDir(data.path()).entryList({"*.tmp*", ".*tmp*"}, QDir::Files | QDir::Hidden).isEmpty());
}
