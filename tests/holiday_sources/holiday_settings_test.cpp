// The holiday update settings file, the cadence decision and the booking of
// an update's outcome.
#include <gtest/gtest.h>

#include "Calendar/core/data_file_bounds.h"
#include "holiday_sources/holiday_cadence.h"
#include "holiday_sources/holiday_choices.h"
#include "holiday_sources/holiday_settings_file.h"
#include "support/temp_data_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace brindle::holiday_sources {
namespace {

using test::read_bytes;
using test::write_bytes;

QDateTime at(int y, int m, int d, int hh = 12, int mm = 0, int ss = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hh, mm, ss));
}

class HolidaySettingsTest : public ::testing::Test {
protected:
    void SetUp() override { set_data_dir(dir_.path()); }
    void TearDown() override { set_data_dir(QString()); }

    void store(const QByteArray& bytes) { write_bytes(settings_file(), bytes); }

    test::TempDataDir dir_;
};

TEST_F(HolidaySettingsTest, MissingFileGivesTheSevenDefaultsAndAnUpdateIsDue)
{
    const SettingsRecord cfg = load_settings();
    EXPECT_EQ(cfg, default_settings());
    std::vector<std::string> keys;
    for (auto it = cfg.begin(); it != cfg.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"auto", "source", "last_month", "last_week", "last_update", "last_source",
                                        "last_result"}));
    EXPECT_EQ(cfg["last_result"], "尚未更新");
    EXPECT_TRUE(should_auto_update(cfg));
    EXPECT_EQ(settings_file(), QDir(dir_.path()).filePath("holiday_settings.json"));
}

TEST_F(HolidaySettingsTest, StoredValuesAreValidatedAndUnknownMembersDropped)
{
    store(R"({"auto": "daily", "source": "bing", "last_result": 42, "extra": 1, "last_source": "百度"})");
    SettingsRecord cfg = load_settings();
    EXPECT_EQ(cfg["auto"], "monthly");
    EXPECT_EQ(cfg["source"], "auto");
    EXPECT_EQ(cfg["last_result"], 42); // bookkeeping values are taken as stored
    EXPECT_EQ(cfg["last_source"], "百度");
    EXPECT_FALSE(cfg.contains("extra"));

    ASSERT_TRUE(save_settings(cfg));
    const QByteArray written = read_bytes(settings_file());
    EXPECT_FALSE(written.contains("extra"));
    EXPECT_TRUE(written.contains("\"last_source\": \"百度\"")); // non-ASCII kept as itself
    EXPECT_TRUE(written.startsWith("{\r\n  \"auto\": \"monthly\""));

    store(R"({"auto": "weekly", "source": "nager"})");
    EXPECT_EQ(load_settings()["auto"], "weekly");
    EXPECT_EQ(load_settings()["source"], "nager");
}

TEST_F(HolidaySettingsTest, UnusableFilesGiveTheDefaults)
{
    for (const QByteArray& bytes :
         {QByteArray("[1, 2]"), QByteArray("{not json"), QByteArray(""), QByteArray("\xEF\xBB\xBF{\"auto\": \"off\"}"),
          QByteArray("{\"auto\": \"\xff\"}"), QByteArray("{\"auto\": 3, \"source\": null}")}) {
        store(bytes);
        EXPECT_EQ(load_settings(), default_settings()) << bytes.toStdString();
    }
}

TEST_F(HolidaySettingsTest, SaveCreatesTheFolderAndReportsFailure)
{
    const QString nested = QDir(dir_.path()).filePath("a/b");
    set_data_dir(nested);
    SettingsRecord cfg = load_settings();
    cfg["auto"] = "off";
    ASSERT_TRUE(save_settings(cfg));
    EXPECT_EQ(load_settings()["auto"], "off");

    // A plain file where the folder should be: nothing can be created there.
    write_bytes(QDir(dir_.path()).filePath("blocker"), "x");
    set_data_dir(QDir(dir_.path()).filePath("blocker/sub"));
    EXPECT_FALSE(save_settings(cfg));
    EXPECT_FALSE(QFileInfo::exists(QDir(dir_.path()).filePath("blocker/sub")));
}

TEST_F(HolidaySettingsTest, AnUnusableFileIsKeptAsideBeforeItIsReplaced)
{
    // Text that does not parse, and JSON of the wrong type.
    for (const QByteArray& bytes : {QByteArray("{broken"), QByteArray("[\"auto\", \"off\"]"), QByteArray("7")}) {
        SCOPED_TRACE(bytes.toStdString());
        for (const QString& old : QDir(dir_.path()).entryList({"holiday_settings.json.corrupt-*"}))
            QFile::remove(QDir(dir_.path()).filePath(old));
        store(bytes);
        ASSERT_TRUE(save_settings(load_settings()));
        const QStringList aside = QDir(dir_.path()).entryList({"holiday_settings.json.corrupt-*"});
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(read_bytes(QDir(dir_.path()).filePath(aside.first())), bytes);
        EXPECT_EQ(load_settings(), default_settings());
    }
}

TEST_F(HolidaySettingsTest, AFilePastItsBoundGivesTheDefaultsAndIsKeptAsideWhole)
{
    const QByteArray bytes = R"({"auto": "weekly"})" + QByteArray(kDataFileMaxBytes, ' ');
    store(bytes);
    EXPECT_EQ(load_settings(), default_settings());
    ASSERT_TRUE(update_settings([](SettingsRecord& r) { r["source"] = "baidu"; }));
    const QStringList aside = QDir(dir_.path()).entryList({"holiday_settings.json.corrupt-*"});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(QFileInfo(QDir(dir_.path()).filePath(aside.first())).size(), bytes.size());
    EXPECT_EQ(load_settings()["source"], "baidu");
}

TEST_F(HolidaySettingsTest, UpdateChangesOnlyWhatItIsGiven)
{
    store(R"({"auto": "weekly", "last_result": "ok", "last_month": "2020-01"})");
    ASSERT_TRUE(update_settings([](SettingsRecord& r) { r["source"] = "baidu"; }));
    const SettingsRecord cfg = load_settings();
    EXPECT_EQ(cfg["source"], "baidu");
    EXPECT_EQ(cfg["auto"], "weekly");
    EXPECT_EQ(cfg["last_result"], "ok");
    EXPECT_EQ(cfg["last_month"], "2020-01");
}

TEST(HolidayCadence, MonthAndIsoWeekKeys)
{
    EXPECT_EQ(month_key(at(2027, 1, 1)), "2027-01");
    EXPECT_EQ(week_key(at(2027, 1, 1)), "2026-W53");
    EXPECT_EQ(month_key(at(2025, 12, 29)), "2025-12");
    EXPECT_EQ(week_key(at(2025, 12, 29)), "2026-W01");
    EXPECT_EQ(week_key(at(2026, 3, 2)), "2026-W10");
}

TEST(HolidayCadence, WhetherAnUpdateIsDue)
{
    const QDateTime now = at(2026, 3, 4); // month 2026-03, week 2026-W10
    struct Case {
        Json cfg;
        bool due;
    };
    const Case cases[] = {
        {Json{{"auto", "off"}}, false},
        {Json{{"auto", "off"}, {"last_month", ""}}, false},
        {Json{{"auto", "startup"}, {"last_month", "2026-03"}, {"last_week", "2026-W10"}}, true},
        {Json{{"auto", "weekly"}, {"last_week", "2026-W10"}, {"last_month", "2020-01"}}, false},
        {Json{{"auto", "monthly"}, {"last_week", "2026-W10"}, {"last_month", "2020-01"}}, true},
        {Json{{"auto", "monthly"}, {"last_month", "2026-03"}}, false},
        {Json{{"auto", "weekly"}, {"last_week", "2026-W09"}, {"last_month", "2026-03"}}, true},
        {Json{{"last_month", "2026-03"}}, false}, // no cadence: monthly
        {Json{{"auto", "hourly"}, {"last_month", "2026-03"}}, false},
        {Json{{"auto", 7}, {"last_month", "2026-02"}}, true},
        {Json{{"auto", "monthly"}, {"last_month", 202603}}, true},
        {Json::object(), true},
        {Json(), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(should_auto_update(c.cfg, now), c.due) << c.cfg.dump();
}

// The time stays the last success's; the source and result are the run's.
TEST(HolidayCadence, BookingAFailureKeepsTheLastSuccessTime)
{
    const Json cfg{{"auto", "weekly"}, {"last_update", "2025-01-01 08:00:00"}, {"last_source", "旧"}};
    const Json before = cfg;
    const Json out = mark_updated(cfg, "百度", false, "", at(2027, 1, 1, 9, 5, 7));
    EXPECT_EQ(cfg, before);
    EXPECT_EQ(out["last_month"], "2027-01");
    EXPECT_EQ(out["last_week"], "2026-W53");
    EXPECT_EQ(out["last_result"], "更新失败，已保留本地缓存");
    EXPECT_EQ(out["last_update"], "2025-01-01 08:00:00");
    EXPECT_EQ(out["last_source"], "百度");
    EXPECT_EQ(mark_updated(cfg, "", false, "", at(2027, 1, 1))["last_source"], "旧");
    EXPECT_EQ(out["auto"], "weekly");

    EXPECT_EQ(mark_updated(cfg, "x", false, "部分年份无数据", at(2027, 1, 1))["last_result"], "部分年份无数据");
}

TEST(HolidayCadence, BookingASuccess)
{
    const Json out = mark_updated(Json(), "", true, "", at(2026, 10, 1, 23, 59, 58));
    EXPECT_EQ(out["last_update"], "2026-10-01 23:59:58");
    EXPECT_EQ(out["last_source"], "");
    EXPECT_EQ(out["last_result"], "更新成功");
    EXPECT_EQ(out["last_month"], "2026-10");

    const Json labelled =
        mark_updated(Json{{"source", "auto"}}, "百度 · 节假日日历（公开数据）", true, "共 3 条", at(2026, 10, 1));
    EXPECT_EQ(labelled["last_source"], "百度 · 节假日日历（公开数据）");
    EXPECT_EQ(labelled["last_result"], "共 3 条");
    EXPECT_EQ(labelled["source"], "auto");
}

TEST(HolidayChoices, TablesLabelsAndNote)
{
    EXPECT_EQ(auto_mode_keys(), (QStringList{"monthly", "weekly", "startup", "off"}));
    EXPECT_EQ(source_keys(), (QStringList{"auto", "tencent", "baidu", "holidaycn", "nager", "local"}));
    EXPECT_EQ(source_label("nager"), "Nager.Date · 国际节假日（不含调休）");
    EXPECT_EQ(source_label(""), "无");
    EXPECT_EQ(source_label("bing"), "bing");
    EXPECT_EQ(auto_mode_label("off"), "不自动更新（仅手动更新）");
    EXPECT_EQ(auto_mode_label("daily"), "");
    const QString note = source_note();
    EXPECT_EQ(note.count('\n'), 3);
    EXPECT_FALSE(note.endsWith('\n'));
    EXPECT_TRUE(note.startsWith("数据源说明："));
}

} // namespace
} // namespace brindle::holiday_sources
