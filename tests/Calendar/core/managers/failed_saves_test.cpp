// A change whose file cannot be written (a full disk, a read-only folder) is
// not kept in memory either: every store puts its list back, so what the
// program shows, and the reminders it fires, are what the file holds.
#include "Calendar/core/atomic_file.h"
#include "Calendar/core/custom_festival_manager.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/reminder_manager.h"
#include "Calendar/core/save_failure_text.h"
#include "Calendar/core/task_manager.h"
#include "support/temp_data_dir.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace brindle;
using brindle::test::read_bytes;
using brindle::test::TempDataDir;

namespace {

const QDateTime kSaveClock(QDate(2025, 3, 1), QTime(10, 20, 30));

struct FailedChange {
    const char* name;
    std::function<void(TaskManager&, ReminderManager&, CustomFestivalManager&)> change;
    const char* file; // in the data folder
};

void PrintTo(const FailedChange& change, std::ostream* os)
{
    *os << change.name;
}

class FailedSaveTest : public ::testing::TestWithParam<FailedChange> {
protected:
    TempDataDir data_;
    void TearDown() override { _set_atomic_write_fault({}); }
};

TEST_P(FailedSaveTest, TheListStaysWhatTheFileHoldsAndTheFailureNamesItsCause)
{
    TaskManager tasks([] { return kSaveClock; });
    ReminderManager reminders;
    CustomFestivalManager festivals;
    tasks.add_task("open", "2025-03-05");
    const long long archived = tasks.add_task("done", "2025-03-06")["id"].get<long long>();
    tasks.archive_tasks({archived});
    reminders.add_reminder("r", "2025-03-05 09:00", 1);
    festivals.add_festival("f", "solar", 3, 5);
    const Json tasks_before = tasks.tasks();
    const Json reminders_before = reminders.reminders();
    const Json festivals_before = festivals.festivals();
    const QString file = data_.file(QString::fromLatin1(GetParam().file));
    const QByteArray bytes_before = read_bytes(file);

    _set_atomic_write_fault([](AtomicWriteStep step) { return step == AtomicWriteStep::write ? ENOSPC : 0; });
    try {
        GetParam().change(tasks, reminders, festivals);
        ADD_FAILURE() << "the change was taken as stored";
    } catch (const FileWriteError& error) {
        EXPECT_EQ(error.error_number(), ENOSPC);
        EXPECT_EQ(save_failure_text(error),
                  QStringLiteral("保存失败：磁盘空间不足，%1 未能写入，刚才的修改没有保存。")
                      .arg(QString::fromLatin1(GetParam().file)));
    }
    EXPECT_EQ(tasks.tasks(), tasks_before);
    EXPECT_EQ(reminders.reminders(), reminders_before);
    EXPECT_EQ(festivals.festivals(), festivals_before);
    EXPECT_EQ(read_bytes(file), bytes_before);

    // What the list answers follows the file, not the change that failed.
    EXPECT_EQ(tasks.get_tasks_by_date("2025-03-05").size(), 1u);
    EXPECT_EQ(tasks.archived_tasks().size(), 1u);
    EXPECT_EQ(reminders.get_active_reminders_for_datetime(QDateTime(QDate(2025, 3, 5), QTime(9, 0))).size(), 1u);
    EXPECT_EQ(reminders.get_active_reminders_for_datetime(QDateTime(QDate(2025, 3, 7), QTime(7, 0))).size(), 0u);
    EXPECT_EQ(festivals.get_festivals_for_year(2025).size(), 1u);

    // The same change goes through once the disk takes it.
    _set_atomic_write_fault({});
    GetParam().change(tasks, reminders, festivals);
    EXPECT_NE(read_bytes(file), bytes_before);
}

INSTANTIATE_TEST_SUITE_P(
    EachChange, FailedSaveTest,
    ::testing::Values(
        FailedChange{"add_task",
                     [](TaskManager& t, ReminderManager&, CustomFestivalManager&) { t.add_task("new", "2025-03-05"); },
                     "tasks.json"},
        FailedChange{"update_task",
                     [](TaskManager& t, ReminderManager&, CustomFestivalManager&) {
                         t.update_task(1, Json{{"date", "2025-04-01"}});
                     },
                     "tasks.json"},
        FailedChange{"delete_task", [](TaskManager& t, ReminderManager&, CustomFestivalManager&) { t.delete_task(1); },
                     "tasks.json"},
        FailedChange{"archive_tasks",
                     [](TaskManager& t, ReminderManager&, CustomFestivalManager&) { t.archive_tasks({1}); },
                     "tasks.json"},
        FailedChange{"restore_tasks",
                     [](TaskManager& t, ReminderManager&, CustomFestivalManager&) { t.restore_tasks({2}); },
                     "tasks.json"},
        FailedChange{"delete_archived",
                     [](TaskManager& t, ReminderManager&, CustomFestivalManager&) { t.delete_archived({2}); },
                     "tasks.json"},
        // A reminder added on a full disk never fires: it is not stored.
        FailedChange{"add_reminder",
                     [](TaskManager&, ReminderManager& r, CustomFestivalManager&) {
                         r.add_reminder("new", "2025-03-07 07:00", 1);
                     },
                     "reminders.json"},
        FailedChange{"update_reminder",
                     [](TaskManager&, ReminderManager& r, CustomFestivalManager&) {
                         r.update_reminder(1, Json{{"start_datetime", "2025-03-07 07:00"}});
                     },
                     "reminders.json"},
        FailedChange{"delete_reminder",
                     [](TaskManager&, ReminderManager& r, CustomFestivalManager&) { r.delete_reminder(1); },
                     "reminders.json"},
        FailedChange{
            "add_festival",
            [](TaskManager&, ReminderManager&, CustomFestivalManager& f) { f.add_festival("new", "solar", 6, 1); },
            "custom_festivals.json"},
        FailedChange{"update_festival",
                     [](TaskManager&, ReminderManager&, CustomFestivalManager& f) {
                         f.update_festival(1, Json{{"day", 9}});
                     },
                     "custom_festivals.json"},
        FailedChange{"delete_festival",
                     [](TaskManager&, ReminderManager&, CustomFestivalManager& f) { f.delete_festival(1); },
                     "custom_festivals.json"}),
    [](const ::testing::TestParamInfo<FailedChange>& info) { return std::string(info.param.name); });

TEST(SaveFailureText, EachCauseIsToldInWords)
{
    const struct {
        int error;
        const char* cause;
    } cases[] = {{ENOSPC, "磁盘空间不足"},     {EDQUOT, "磁盘空间不足"},
                 {EROFS, "数据文件夹只读"},    {EACCES, "没有写入数据文件夹的权限"},
                 {ENOENT, "数据文件夹不存在"}, {EIO, "磁盘读写出错"}};
    for (const auto& c : cases) {
        const FileWriteError error("cannot write", QStringLiteral("/data/reminders.json"), c.error);
        EXPECT_EQ(save_failure_text(error),
                  QStringLiteral("保存失败：%1，reminders.json 未能写入，刚才的修改没有保存。")
                      .arg(QString::fromUtf8(c.cause)))
            << c.error;
    }
}

TEST(DataFolderProbe, AFolderThatRefusesWritesIsToldWithItsCauseAndLeavesNoFile)
{
    TempDataDir data;
    EXPECT_EQ(data_folder_write_problem(data.path()), QString());
    _set_atomic_write_fault([](AtomicWriteStep step) { return step == AtomicWriteStep::create ? EROFS : 0; });
    const QString problem = data_folder_write_problem(data.path());
    _set_atomic_write_fault({});
    EXPECT_TRUE(problem.startsWith(QStringLiteral("数据文件夹无法写入（数据文件夹只读）"))) << problem.toStdString();
    EXPECT_TRUE(problem.contains(data.path())) << problem.toStdString();
    EXPECT_TRUE(QDir(data.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
