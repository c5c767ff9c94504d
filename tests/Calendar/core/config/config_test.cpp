#include "Calendar/core/config.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/settings_file_read.h"
#include "Calendar/core/skins.h"
#include "Calendar/core/style_values.h"
#include "Calendar/core/window_config.h"
#include "support/temp_data_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace brindle;
using brindle::test::read_bytes;
using brindle::test::TempDataDir;
using brindle::test::write_bytes;

namespace {

QStringList corrupt_copies(const TempDataDir& dir, const QString& name)
{
    return QDir(dir.path()).entryList({name + QStringLiteral(".corrupt-*")}, QDir::Files);
}

void write_json_file(const QString& path, const char* text)
{
    write_bytes(path, QByteArray(text));
}

// Valid JSON just past the bound: an object with one long text.
QByteArray oversized_settings()
{
    QByteArray bytes("{\"window_alpha\": 3, \"pad\": \"");
    bytes.append(QByteArray(kSettingsFileMaxBytes, 'a'));
    bytes.append("\"}");
    return bytes;
}

// Everything the store holds, read through its public calls.
Json stored_of(const Config& config)
{
    Json all = Json::object();
    for (const std::string& key : config.keys())
        all[key] = config.get(key);
    return all;
}

} // namespace

TEST(ConfigDefaults, TableHoldsTheDocumentedValuesInOrder)
{
    const Json& d = Config::default_table();
    ASSERT_EQ(d.size(), 84u);
    EXPECT_EQ(d.begin().key(), "week_font_family");
    EXPECT_EQ((--d.end()).key(), "window_locked");
    // Text roles come first, five keys each, ending with the pop-up role.
    auto it = d.begin();
    std::advance(it, 45);
    EXPECT_EQ(it.key(), "popup_font_family");
    std::advance(it, 5);
    EXPECT_EQ(it.key(), "window_bg_color");

    // clang-format off
    const std::pair<const char*, Json> spot_checks[] = {
        {"week_font_weight", "bold"},        {"week_font_size", 12},
        {"other_month_text_color", "#a0a0a0"}, {"task_text_color", "#ff9999"},
        {"title_font_weight", "bold"},       {"toolbar_alpha", 255},
        {"popup_font_family", "Microsoft YaHei"}, {"popup_font_size", 16},
        {"popup_text_color", "#f0f0f0"},     {"window_alpha", 200},
        {"popup_bg_color", "#2d2d2d"},       {"popup_bg_alpha", 230},
        {"icon_button_size", 30},            {"popup_width", 500},
        {"popup_height", 300},               {"mark_size", 24},
        {"mark_border_radius", 12},          {"mark_font_family", "幼圆"},
        {"mark_font_weight", "bold"},        {"current_skin", "默认皮肤"},
        {"reminder_music_file", ""},         {"app_icon_file", ""},
        {"show_reminders_in_right", true},   {"show_notepad_btn", true},
        {"window_locked", false},
    };
    // clang-format on
    for (const auto& [key, value] : spot_checks)
        EXPECT_EQ(d.at(key), value) << key;
}

TEST(Config, FreshFolderHasAllDefaultsAndWritesNothing)
{
    TempDataDir dir;
    Config config;
    EXPECT_EQ(stored_of(config), Config::default_table());
    EXPECT_EQ(config.get("window_alpha"), 200);
    EXPECT_FALSE(QFileInfo::exists(config_file()));

    config.save();
    EXPECT_EQ(load_json(config_file()), Config::default_table());
}

TEST(Config, CompletesStoredFileWithoutTouchingIt)
{
    TempDataDir dir;
    const QByteArray original = R"({"zzz": [1, {"a": null}], "window_alpha": 150, "grid_width": 3})";
    write_bytes(config_file(), original);

    Config config;
    EXPECT_EQ(config.keys().front(), "zzz"); // stored members keep their place
    EXPECT_EQ(config.get("zzz"), Json::parse(R"([1, {"a": null}])"));
    EXPECT_EQ(config.get("window_alpha"), 150);
    EXPECT_EQ(config.get("grid_width"), 3);
    EXPECT_EQ(config.keys().size(), 85u);
    EXPECT_EQ(read_bytes(config_file()), original);

    config.set("popup_width", 640);
    const Json written = load_json(config_file());
    EXPECT_EQ(written["zzz"], config.get("zzz"));
    EXPECT_EQ(written["popup_width"], 640);
    EXPECT_TRUE(corrupt_copies(dir, "config.json").isEmpty());
}

TEST(Config, UnusableStyleValuesGiveTheirDefaultsInMemoryOnly)
{
    TempDataDir dir;
    const QByteArray original = R"({"popup_width": "wide", "current_month_font_size": -12, "window_alpha": 999,
        "grid_width": null, "popup_bg_alpha": "230", "status_font_size": 11.8, "popup_height": true,
        "mark_size": [24], "task_font_size": 0})";
    write_bytes(config_file(), original);

    Config config;
    struct Row {
        const char* key;
        Json value;
    };
    // clang-format off
    const std::vector<Row> rows = {
        {"popup_width", 500},       {"current_month_font_size", 12}, {"window_alpha", 200},
        {"grid_width", 1},          {"popup_bg_alpha", 230},          {"status_font_size", 11},
        {"popup_height", 300},      {"mark_size", 24},                {"task_font_size", 10},
    };
    // clang-format on
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(config.get(r.key), r.value);
        if (r.value.is_number_integer())
            EXPECT_EQ(style_int(config, r.key), r.value.get<int>());
    }
    EXPECT_EQ(read_bytes(config_file()), original);
    const QString log = QString::fromUtf8(read_bytes(dir.file("crash.log")));
    EXPECT_TRUE(log.contains(R"(config.json: popup_width = "wide" is unusable, the default 500 is used)"));
    EXPECT_TRUE(log.contains("config.json: current_month_font_size = -12 is unusable"));

    // Values put in later (a skin, a download) are read the same way.
    config.put("popup_width", "x");
    config.put("popup_font_family", nullptr);
    EXPECT_EQ(style_int(config, "popup_width"), 500);
    EXPECT_EQ(style_text(config, "popup_font_family"), "Microsoft YaHei");
}

TEST(Config, NumericFontWeightsBecomeTexts)
{
    struct Case {
        const char* key;
        const char* stored;
        Json expected;
    };
    const Case cases[] = {
        {"week_font_weight", "75", "bold"},
        {"week_font_weight", "87", "bold"},
        {"week_font_weight", "74", "normal"},
        {"week_font_weight", "50", "normal"},
        {"week_font_weight", "-3", "normal"},
        {"week_font_weight", "true", "normal"},
        {"week_font_weight", "false", "normal"},
        {"week_font_weight", "\"bold\"", "bold"},
        {"week_font_weight", "75.0", 75.0},
        {"week_font_weight", "null", nullptr},
        {"current_month_font_weight", "99", "bold"},
        {"mark_font_weight", "40", "normal"},
        {"right_font_weight", "18446744073709551615", "bold"},
        {"popup_font_weight", "75", 75},
        {"status_font_weight", "75", 75},
        {"toolbar_font_weight", "50", 50},
    };
    for (const Case& c : cases) {
        TempDataDir dir;
        const QByteArray original = QByteArray("{\"") + c.key + "\": " + c.stored + "}";
        write_bytes(config_file(), original);
        Config config;
        const Json& got = config.get(c.key);
        EXPECT_EQ(got, c.expected) << c.key << " = " << c.stored;
        // 75 and 75.0 compare equal: a float must stay a float.
        EXPECT_EQ(got.is_number_float(), c.expected.is_number_float()) << c.key << " = " << c.stored;
        EXPECT_EQ(read_bytes(config_file()), original) << "migration must not write";
    }
}

TEST(Config, GetPrefersStoredThenGivenThenOwnDefault)
{
    TempDataDir dir;
    write_json_file(config_file(), R"({"kept_null": null, "title_bg_alpha": 17})");
    Config config;
    EXPECT_TRUE(config.get("no_such_key").is_null());
    EXPECT_EQ(config.get("no_such_key", "given"), "given");
    EXPECT_EQ(config.get("window_alpha", 100), 200);
    EXPECT_EQ(config.get("title_bg_alpha", 100), 17);
    EXPECT_TRUE(config.get("kept_null").is_null());
    EXPECT_TRUE(config.get("kept_null", 5).is_null());
}

TEST(Config, ReloadTakesFileAsIs)
{
    TempDataDir dir;
    Config config;
    write_json_file(config_file(), R"({"week_font_weight": 80, "other": 1})");
    config.reload();
    EXPECT_FALSE(config.contains("window_alpha"));
    EXPECT_EQ(config.get("window_alpha"), 200);
    EXPECT_EQ(config.get("window_alpha", 100), 100);
    EXPECT_EQ(config.get("week_font_weight"), 80); // not converted by reload
    EXPECT_EQ(config.keys(), (std::vector<std::string>{"week_font_weight", "other"}));
    EXPECT_EQ(config.get_current_skin(), "默认皮肤");
}

TEST(Config, SetWritesTheWholeFileInItsWrittenForm)
{
    TempDataDir dir;
    write_json_file(config_file(), R"({"shortcuts": {"show": "Ctrl+Alt+C"}})");
    Config config;
    config.set("reminder_music_file", "提醒.mp3");
    const QByteArray bytes = read_bytes(config_file());
    EXPECT_TRUE(bytes.startsWith("{\r\n  \"shortcuts\": {\r\n    \"show\": \"Ctrl+Alt+C\"\r\n  },\r\n"));
    EXPECT_TRUE(bytes.contains("\"reminder_music_file\": \"提醒.mp3\""));
    EXPECT_TRUE(bytes.endsWith("\"window_locked\": false\r\n}"));
    Config again;
    EXPECT_EQ(stored_of(again), stored_of(config));
}

TEST(Config, FailedWriteReachesCallerAndKeepsValueInMemory)
{
    TempDataDir dir;
    Config config;
    set_data_dir_override(dir.path() + QStringLiteral("/gone"));
    EXPECT_THROW(config.set("window_alpha", 10), std::runtime_error);
    EXPECT_EQ(config.get("window_alpha"), 10);
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/gone")));
}

TEST(Config, UnreadableFileIsKeptAsideBeforeFirstOverwrite)
{
    const QByteArray contents[] = {
        QByteArray("\xEF\xBB\xBF{\"window_alpha\": 3}"), // byte-order mark
        QByteArray("{\"window_alpha\": 3"),              // truncated
        QByteArray("[1, 2]"),                            // not an object
        QByteArray("{\"n\": \"\xC4\xE3\xBA\xC3\"}"),     // GBK bytes
    };
    for (const QByteArray& original : contents) {
        TempDataDir dir;
        write_bytes(config_file(), original);
        Config config;
        EXPECT_EQ(stored_of(config), Config::default_table());
        EXPECT_EQ(read_bytes(config_file()), original);
        EXPECT_TRUE(corrupt_copies(dir, "config.json").isEmpty());

        config.set("window_alpha", 99);
        const QStringList copies = corrupt_copies(dir, "config.json");
        ASSERT_EQ(copies.size(), 1) << original.toStdString();
        EXPECT_EQ(read_bytes(dir.file(copies.first())), original);
        EXPECT_EQ(load_json(config_file())["window_alpha"], 99);

        config.set("window_alpha", 98); // only the first overwrite keeps a copy
        EXPECT_EQ(corrupt_copies(dir, "config.json").size(), 1);
    }
}

TEST(Skins, BuiltInTableMatchesTheDefaults)
{
    const Json& skins = builtin_skins();
    const std::vector<std::string> names = {"默认皮肤", "暗黑皮肤", "清新绿皮肤", "海洋蓝皮肤", "暖阳皮肤", "水晶皮肤"};
    std::vector<std::string> got;
    for (auto it = skins.begin(); it != skins.end(); ++it)
        got.push_back(it.key());
    EXPECT_EQ(got, names);

    const Json& first = skins.at("默认皮肤");
    ASSERT_EQ(first.size(), 27u);
    for (auto it = first.begin(); it != first.end(); ++it)
        EXPECT_EQ(it.value(), Config::default_table().at(it.key())) << it.key();
    for (auto skin = skins.begin(); skin != skins.end(); ++skin) {
        ASSERT_EQ(skin->size(), 27u) << skin.key();
        auto a = first.begin();
        for (auto b = skin->begin(); b != skin->end(); ++a, ++b)
            EXPECT_EQ(a.key(), b.key()) << skin.key();
    }
    EXPECT_EQ(skins.at("海洋蓝皮肤").at("week_bg_alpha"), 87);
    EXPECT_EQ(skins.at("水晶皮肤").at("today_bg_color"), "#333333");
    EXPECT_EQ(skins.at("清新绿皮肤").at("title_bg_color"), "#79e672");
}

TEST(Skins, ApplyingASkinReplacesItsKeysAndSaves)
{
    TempDataDir dir;
    Config config;
    config.set_current_skin("不存在的皮肤");
    EXPECT_FALSE(QFileInfo::exists(config_file()));
    EXPECT_EQ(stored_of(config), Config::default_table());

    config.set_current_skin("暗黑皮肤");
    const Json& dark = skins().at("暗黑皮肤");
    for (auto it = dark.begin(); it != dark.end(); ++it)
        EXPECT_EQ(config.get(it.key()), it.value()) << it.key();
    EXPECT_EQ(config.get_current_skin(), "暗黑皮肤");
    EXPECT_EQ(config.get("popup_bg_color"), "#2d2d2d"); // not a skin key: untouched
    EXPECT_EQ(load_json(config_file()), stored_of(config));
}

TEST(Skins, UserSkinsJoinTheTableForTheRun)
{
    TempDataDir dir;
    Config config;
    const std::vector<std::string> before = config.get_skin_names();
    ASSERT_EQ(before.size(), 6u);
    skins()["我的皮肤"] = Json{{"window_bg_color", "#123456"}, {"grid_width", 3}};
    const std::vector<std::string> after = config.get_skin_names();
    EXPECT_EQ(after.size(), 7u);
    EXPECT_EQ(after.back(), "我的皮肤");

    config.set_current_skin("我的皮肤");
    EXPECT_EQ(config.get("window_bg_color"), "#123456");
    EXPECT_EQ(config.get("grid_width"), 3);
    EXPECT_EQ(load_json(config_file())["current_skin"], "我的皮肤");
    skins().erase("我的皮肤");

    // A stored name outlives its skin.
    Config later;
    EXPECT_EQ(later.get_current_skin(), "我的皮肤");
    EXPECT_EQ(later.get_skin_names(), before);
}

// A settings file larger than any the program writes is not parsed: it counts
// as unreadable, so the stores start from their defaults and keep it aside
// before their first write.
TEST(SettingsFileRead, FilePastTheBoundIsKeptAsideLikeAnUnreadableOne)
{
    TempDataDir dir;
    const QByteArray big = oversized_settings();
    write_bytes(config_file(), big);
    write_bytes(window_config_file(), big);
    EXPECT_EQ(load_settings_json(config_file()).status, JsonLoadStatus::Unreadable);

    Config config;
    EXPECT_EQ(stored_of(config), Config::default_table());
    config.set("window_alpha", 99);
    ASSERT_EQ(corrupt_copies(dir, "config.json").size(), 1);
    EXPECT_EQ(QFileInfo(dir.file(corrupt_copies(dir, "config.json").first())).size(), big.size());
    EXPECT_EQ(load_json(config_file())["window_alpha"], 99);

    WindowConfig window;
    window.set_geometry(QByteArray("abc"));
    EXPECT_EQ(corrupt_copies(dir, "window_config.json").size(), 1);
    EXPECT_EQ(load_json(window_config_file()), Json({{"geometry", "YWJj"}})); // nothing of the big file

    // Exactly at the bound is still read.
    QByteArray at_bound = big;
    at_bound.remove(40, big.size() - kSettingsFileMaxBytes);
    write_bytes(config_file(), at_bound);
    EXPECT_EQ(load_settings_json(config_file()).status, JsonLoadStatus::Ok);
}

// Reads see the clock three seconds ahead, as if the file had been written
// that long before.
struct ClockThreeSecondsOn {
    ClockThreeSecondsOn()
    {
        set_settings_read_clock([] { return std::time(nullptr) + 3; });
    }
    ~ClockThreeSecondsOn() { set_settings_read_clock(nullptr); }
};

// A file read while settled is answered from memory, but every change of it,
// in place and of the same length or by a rename, is seen by the next read.
TEST(SettingsFileRead, EveryChangeIsSeenAfterASettledRead)
{
    TempDataDir dir;
    const QString path = config_file();
    write_bytes(path, "{\"n\": 1}");
    const ClockThreeSecondsOn settled; // the file has settled by the first read
    EXPECT_EQ(load_settings_json(path).value, Json::parse(R"({"n": 1})"));
    EXPECT_EQ(load_settings_json(path).value, Json::parse(R"({"n": 1})"));

    // File times move with the kernel's tick (up to 10 ms on older kernels):
    // a rewrite in place within the same tick would leave the file as it
    // was to every look, which the real settle time of seconds rules out and
    // the clock set on does not.
    QThread::msleep(20);
    write_bytes(path, "{\"n\": 2}");
    EXPECT_EQ(load_settings_json(path).value, Json::parse(R"({"n": 2})"));

    save_json(path, Json::parse(R"({"n": 3})"));
    EXPECT_EQ(load_settings_json(path).value, Json::parse(R"({"n": 3})"));

    QFile::remove(path);
    EXPECT_EQ(load_settings_json(path).status, JsonLoadStatus::Missing);
}

// A settings file that is a link to a file outside the data folder is kept
// aside as the link itself; the linked file is neither copied nor written.
TEST(SettingsFileRead, UnreadableLinkIsKeptAsideAsTheLink)
{
    TempDataDir dir;
    QTemporaryDir outside;
    const QString foreign = outside.filePath("passwd");
    const QByteArray foreign_bytes("root:x:0:0:root:/root:/bin/bash\n");
    write_bytes(foreign, foreign_bytes);
    ASSERT_TRUE(QFile::link(foreign, config_file()));

    Config config;
    config.set("window_alpha", 99);
    const QStringList copies = corrupt_copies(dir, "config.json");
    ASSERT_EQ(copies.size(), 1);
    const QFileInfo copy(dir.file(copies.first()));
    EXPECT_TRUE(copy.isSymLink());
    EXPECT_EQ(copy.symLinkTarget(), foreign);
    EXPECT_EQ(read_bytes(foreign), foreign_bytes);
    EXPECT_FALSE(QFileInfo(config_file()).isSymLink());
    EXPECT_EQ(load_json(config_file())["window_alpha"], 99);
}
