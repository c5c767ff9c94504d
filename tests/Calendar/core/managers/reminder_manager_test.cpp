#include "Calendar/core/data_paths.h"
#include "Calendar/core/reminder_manager.h"
#include "support/temp_data_dir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace brindle;
using brindle::test::read_bytes;
using brindle::test::TempDataDir;
using brindle::test::write_bytes;

namespace {

QDateTime at(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

class ReminderManagerTest : public ::testing::Test {
protected:
    TempDataDir data_;

    void write_reminders(const Json& records)
    {
        // LF form, so that a rewrite by the manager shows in the bytes.
        write_bytes(reminders_file(), QByteArray::fromStdString(records.dump()));
    }

    static std::vector<long long> due_ids(ReminderManager& rm, const char* when)
    {
        std::vector<long long> ids;
        for (const Json& r : rm.get_active_reminders_for_datetime(at(when)))
            ids.push_back(r["id"].get<long long>());
        return ids;
    }

    static Json repeat(long long id, const char* type, Json value, const char* start, const char* end,
                       const char* remind_time = "08:00")
    {
        return Json{{"id", id},
                    {"title", "r" + std::to_string(id)},
                    {"start_datetime", start},
                    {"active", true},
                    {"reminder_type", "repeat"},
                    {"repeat_type", type},
                    {"repeat_value", value},
                    {"repeat_end_date", end},
                    {"remind_time", remind_time}};
    }
};

TEST_F(ReminderManagerTest, MissingFileIsCreatedAsEmptyArray)
{
    ReminderManager rm;
    EXPECT_TRUE(rm.reminders().empty());
    EXPECT_EQ(read_bytes(reminders_file()), QByteArray("[]"));
}

// The window hands the first write to its own timing: the file appears when
// the write-back runs, and not at all when a save or reload came first (a
// reload follows a downloaded file, which the loaded list must not replace).
TEST_F(ReminderManagerTest, HandedOffWriteBackRunsLaterAndYieldsToSavesAndReloads)
{
    std::vector<std::function<void()>> handed;
    const auto hand_off = [&handed](std::function<void()> write) { handed.push_back(std::move(write)); };
    {
        ReminderManager rm(hand_off);
        ASSERT_EQ(handed.size(), 1u);
        EXPECT_FALSE(QFile::exists(reminders_file()));
        handed.back()();
        EXPECT_EQ(read_bytes(reminders_file()), QByteArray("[]"));
    }

    QFile::remove(reminders_file());
    {
        ReminderManager rm(hand_off);
        write_reminders(Json::array({repeat(7, "daily", nullptr, "2024-05-01 18:00", "2024-05-03")}));
        rm.reload();
        handed.back()();
        EXPECT_EQ(rm.reminders().size(), 1u);
        EXPECT_EQ(Json::parse(read_bytes(reminders_file()).toStdString())[0]["id"], 7);
    }

    QFile::remove(reminders_file());
    std::function<void()> outlived;
    {
        ReminderManager rm(hand_off);
        outlived = handed.back();
    }
    outlived(); // the manager is gone: nothing is written
    EXPECT_FALSE(QFile::exists(reminders_file()));
}

TEST_F(ReminderManagerTest, CurrentFileIsNotRewrittenAtStartUp)
{
    write_reminders(Json::array({repeat(1, "daily", nullptr, "2024-05-01 18:00", "2024-05-03")}));
    const QByteArray before = read_bytes(reminders_file());
    ReminderManager rm;
    EXPECT_EQ(rm.reminders().size(), 1u);
    EXPECT_EQ(read_bytes(reminders_file()), before);
}

TEST_F(ReminderManagerTest, UnreadableFileSurvivesStartUpAndIsCopiedAsideBeforeTheFirstWrite)
{
    const QByteArray truncated = "[{\"id\": 1, \"title\": \"体检\", \"start_datetime\": \"2024-05";
    write_bytes(reminders_file(), truncated);
    ReminderManager rm;
    EXPECT_TRUE(rm.reminders().empty());
    EXPECT_EQ(read_bytes(reminders_file()), truncated);

    rm.add_reminder("new", "2024-05-01 09:00", 1);
    const QStringList copies = QDir(data_.path()).entryList({"reminders.json.corrupt-*"});
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(read_bytes(data_.file(copies[0])), truncated);
}

TEST_F(ReminderManagerTest, LegacyRecordIsMigratedWrittenBackAndDueAtMidnight)
{
    write_reminders(
        Json::array({Json{{"id", 1}, {"title", "旧提醒"}, {"start_date", "2024-03-01"}, {"repeat_type", "daily"}}}));
    ReminderManager rm;
    const Json& r = rm.reminders()[0];
    EXPECT_EQ(r["start_datetime"], "2024-03-01 00:00");
    EXPECT_EQ(r["start_date"], "2024-03-01");
    EXPECT_EQ(r["reminder_type"], "once");
    EXPECT_EQ(r["repeat_type"], "none");
    EXPECT_EQ(load_json(reminders_file())[0]["start_datetime"], "2024-03-01 00:00");
    EXPECT_EQ(due_ids(rm, "2024-03-01 00:00:00"), std::vector<long long>{1});
}

TEST_F(ReminderManagerTest, DuplicateIdsAreRenumberedAtStartUp)
{
    write_reminders(Json::array({repeat(4, "daily", nullptr, "2024-05-01 08:00", "2024-05-03"),
                                 repeat(4, "daily", nullptr, "2024-05-01 08:00", "2024-05-03")}));
    ReminderManager rm;
    EXPECT_EQ(rm.reminders()[1]["id"], 5);
    rm.delete_reminder(4);
    EXPECT_EQ(rm.reminders().size(), 1u);
}

TEST_F(ReminderManagerTest, AddComputesEndDateAndReusesTheLastId)
{
    ReminderManager rm;
    const Json three_days = rm.add_reminder("a", "2024-02-28 09:00", 3);
    EXPECT_EQ(three_days["end_date"], "2024-03-01");
    EXPECT_EQ(rm.add_reminder("b", "2024-02-28 09:00", 1)["end_date"], "2024-02-28");
    rm.add_reminder("c", "2024-02-28 09:00", 1, "repeat", "weekly", 2, "2024-06-01", "07:30");
    std::vector<std::string> keys;
    for (auto it = rm.reminders()[2].begin(); it != rm.reminders()[2].end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(
        keys,
        (std::vector<std::string>{"id", "title", "start_datetime", "duration", "end_date", "active", "reminder_type",
                                  "repeat_type", "repeat_value", "repeat_end_date", "remind_time"}));
    EXPECT_EQ(rm.reminders()[2]["repeat_end_date"], "2024-06-01");

    rm.delete_reminder(3);
    EXPECT_EQ(rm.add_reminder("d", "2024-03-01 10:00", 1)["id"], 3);
    EXPECT_THROW(rm.add_reminder("bad", "2024/03/01 10:00", 1), std::invalid_argument);
    EXPECT_EQ(rm.reminders().size(), 3u);
    EXPECT_EQ(load_json(reminders_file()).size(), 3u);
}

TEST_F(ReminderManagerTest, UpdateMergesFieldsAndReportsUnknownIds)
{
    ReminderManager rm;
    rm.add_reminder("a", "2024-02-28 09:00", 1);
    const QByteArray before = read_bytes(reminders_file());
    EXPECT_FALSE(rm.update_reminder(9, Json{{"title", "x"}}));
    EXPECT_EQ(read_bytes(reminders_file()), before);
    EXPECT_TRUE(rm.update_reminder(1, Json{{"title", "b"}, {"active", false}}));
    EXPECT_EQ(load_json(reminders_file())[0]["title"], "b");
    EXPECT_TRUE(due_ids(rm, "2024-02-28 09:00:00").empty());
}

TEST_F(ReminderManagerTest, OnceReminderFiresOnceInItsMinuteOnly)
{
    ReminderManager rm;
    rm.add_reminder("会议", "2024-05-01 09:30", 3);
    EXPECT_EQ(due_ids(rm, "2024-05-01 09:30:05"), std::vector<long long>{1});
    for (const char* later : {"2024-05-01 09:30:15", "2024-05-01 09:30:25", "2024-05-01 09:30:55",
                              "2024-05-01 09:31:00", "2024-05-02 09:30:00", "2024-05-03 09:30:00"})
        EXPECT_TRUE(due_ids(rm, later).empty()) << later;
}

struct DueCase {
    const char* name;
    Json record;
    std::vector<const char*> due;
    std::vector<const char*> not_due;
};

class ReminderDueTable : public ::testing::TestWithParam<DueCase> { };

TEST_P(ReminderDueTable, DueExactlyAtTheListedMinutes)
{
    TempDataDir data;
    const DueCase& c = GetParam();
    write_bytes(reminders_file(), QByteArray::fromStdString(Json::array({c.record}).dump()));
    ReminderManager rm;
    for (const char* when : c.due)
        EXPECT_EQ(rm.get_active_reminders_for_datetime(at(when)).size(), 1u) << when;
    for (const char* when : c.not_due)
        EXPECT_TRUE(rm.get_active_reminders_for_datetime(at(when)).empty()) << when;
}

Json repeat_record(const char* type, Json value, const char* start, Json end, const char* remind_time = "08:00")
{
    return Json{{"id", 1},
                {"title", "t"},
                {"start_datetime", start},
                {"reminder_type", "repeat"},
                {"repeat_type", type},
                {"repeat_value", value},
                {"repeat_end_date", end},
                {"remind_time", remind_time}};
}

Json without_repeat_end(Json record, const char* end_date)
{
    record.erase("repeat_end_date");
    record["end_date"] = end_date;
    return record;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ReminderDueTable,
    ::testing::Values(
        DueCase{"daily_window_by_date_only",
                repeat_record("daily", nullptr, "2024-05-01 18:00", "2024-05-03"),
                {"2024-05-01 08:00:00", "2024-05-02 08:00:30", "2024-05-03 08:00:00"},
                {"2024-04-30 08:00:00", "2024-05-04 08:00:00", "2024-05-02 08:01:00", "2024-05-02 18:00:00"}},
        DueCase{"hourly_every_five_hours_across_midnight",
                repeat_record("hourly", 5, "2024-05-01 00:15", "2024-05-03", "00:15"),
                {"2024-05-01 00:15:00", "2024-05-01 05:15:00", "2024-05-01 10:15:00", "2024-05-01 15:15:00",
                 "2024-05-01 20:15:00", "2024-05-02 01:15:00"},
                {"2024-05-01 01:15:00", "2024-05-01 05:16:00", "2024-05-02 00:15:00", "2024-05-01 05:00:00"}},
        DueCase{"hourly_not_before_start_hour",
                repeat_record("hourly", 1, "2024-05-01 10:20", "2024-05-03", "08:20"),
                {"2024-05-01 10:20:00", "2024-05-01 11:20:00"},
                {"2024-05-01 08:20:00", "2024-05-01 09:20:00"}},
        DueCase{"weekly_sunday_only",
                repeat_record("weekly", 6, "2024-05-01 08:00", "2024-05-31"),
                {"2024-05-05 08:00:00", "2024-05-12 08:00:00"},
                {"2024-05-06 08:00:00", "2024-05-11 08:00:00"}},
        DueCase{"weekly_without_value_every_day",
                repeat_record("weekly", nullptr, "2024-05-01 08:00", "2024-05-31"),
                {"2024-05-01 08:00:00", "2024-05-02 08:00:00", "2024-05-06 08:00:00"},
                {"2024-06-01 08:00:00"}},
        DueCase{"monthly_31_skips_short_months",
                repeat_record("monthly_by_date", 31, "2024-01-01 08:00", "2024-12-31"),
                {"2024-01-31 08:00:00", "2024-03-31 08:00:00", "2024-05-31 08:00:00"},
                {"2024-02-29 08:00:00", "2024-04-30 08:00:00", "2024-06-30 08:00:00", "2024-09-30 08:00:00",
                 "2024-11-30 08:00:00"}},
        DueCase{"repeat_type_none_on_start_date_only",
                repeat_record("none", nullptr, "2024-05-01 18:00", "2024-05-03"),
                {"2024-05-01 08:00:00"},
                {"2024-05-02 08:00:00"}},
        DueCase{"null_repeat_end_date_never_due",
                [] {
                    Json r = repeat_record("daily", nullptr, "2024-05-01 08:00", nullptr);
                    r["end_date"] = "2024-05-03";
                    return r;
                }(),
                {},
                {"2024-05-01 08:00:00", "2024-05-02 08:00:00"}},
        DueCase{"without_repeat_end_date_key_end_date_counts",
                without_repeat_end(repeat_record("daily", nullptr, "2024-05-01 08:00", nullptr), "2024-05-02"),
                {"2024-05-01 08:00:00", "2024-05-02 08:00:00"},
                {"2024-05-03 08:00:00"}},
        DueCase{"inactive_never_due",
                [] {
                    Json r = repeat_record("daily", nullptr, "2024-05-01 08:00", "2024-05-03");
                    r["active"] = false;
                    return r;
                }(),
                {},
                {"2024-05-01 08:00:00"}},
        DueCase{"unknown_reminder_type_never_due",
                [] {
                    Json r = repeat_record("daily", nullptr, "2024-05-01 08:00", "2024-05-03");
                    r["reminder_type"] = "sometimes";
                    return r;
                }(),
                {},
                {"2024-05-01 08:00:00"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReminderManagerTest, UnreadableRecordCostsOneLinePerCheckAndSparesTheOthers)
{
    write_reminders(Json::array({repeat(1, "daily", nullptr, "2024-05-01 08:00", "2024-05-03", "08:00:00"),
                                 repeat(2, "daily", nullptr, "2024-05-01 08:00", "2024-05-03"),
                                 repeat(3, "hourly", 0, "2024-05-01 08:00", "2024-05-03")}));
    ReminderManager rm;
    testing::internal::CaptureStdout();
    const auto first = due_ids(rm, "2024-05-01 08:00:00");
    const auto second = due_ids(rm, "2024-05-02 09:00:00");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(first, std::vector<long long>{2});
    EXPECT_TRUE(second.empty());
    const std::string line = "提醒检查失败 (r1): ";
    size_t count = 0;
    for (size_t pos = out.find(line); pos != std::string::npos; pos = out.find(line, pos + 1))
        ++count;
    EXPECT_EQ(count, 2u) << out;
    EXPECT_NE(out.find("提醒检查失败 (r3): "), std::string::npos) << out;
    EXPECT_NE(out.find("触发重复提醒: r2 (时间: 08:00)"), std::string::npos) << out;
}

TEST_F(ReminderManagerTest, ReloadKeepsWhatWasAlreadyReported)
{
    write_reminders(Json::array({repeat(1, "daily", nullptr, "2024-05-01 08:00", "2024-05-03")}));
    ReminderManager rm;
    EXPECT_EQ(due_ids(rm, "2024-05-01 08:00:01").size(), 1u);
    write_reminders(Json::array({repeat(1, "daily", nullptr, "2024-05-01 08:00", "2024-05-03"),
                                 repeat(2, "daily", nullptr, "2024-05-01 08:00", "2024-05-03")}));
    rm.reload();
    EXPECT_EQ(due_ids(rm, "2024-05-01 08:00:20"), std::vector<long long>{2});
}

} // namespace
