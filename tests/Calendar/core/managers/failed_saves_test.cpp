// A change whose file cannot be written (a full disk, a read-only folder):
// the write fails on its way to the disk, after the change was shown, so the
// failure is told with its cause when the write ends, the file keeps its old
// bytes, and the change holds in memory until a later save carries it.
#include "Calendar/core/atomic_file.h"
#include "Calendar/core/custom_festival_manager.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/data_saves.h"
#include "Calendar/core/deferred_writes.h"
#include "Calendar/core/reminder_manager.h"
#include "Calendar/core/save_failure_text.h"
#include "Calendar/core/task_manager.h"
#include "support/temp_data_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <mutex>
#include <vector>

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

TEST_P(FailedSaveTest, TheFailureIsToldWithItsCauseAndTheChangeHoldsForTheNextSave)
{
    TaskManager tasks([] { return kSaveClock; });
    ReminderManager reminders;
    CustomFestivalManager festivals;
    tasks.add_task("open", "2025-03-05");
    const long long archived = tasks.add_task("done", "2025-03-06")["id"].get<long long>();
    tasks.archive_tasks({archived});
    reminders.add_reminder("r", "2025-03-05 09:00", 1);
    festivals.add_festival("f", "solar", 3, 5);
    const QString name = QString::fromLatin1(GetParam().file);
    const auto held = [&]() -> const Json& {
        if (name == QLatin1String("tasks.json"))
            return tasks.tasks();
        if (name == QLatin1String("reminders.json"))
            return reminders.reminders();
        return festivals.festivals();
    };
    // The set-up's own writes land before the disk fills.
    ASSERT_TRUE(wait_for_all_queued_writes(30000));
    const Json before = held();
    const QString file = data_.file(name);
    const QByteArray bytes_before = read_bytes(file);

    std::mutex lock;
    std::vector<std::exception_ptr> told;
    set_data_save_failure_listener([&](const std::exception_ptr& error) {
        const std::lock_guard guard(lock);
        told.push_back(error);
    });
    _set_atomic_write_fault([](AtomicWriteStep step) { return step == AtomicWriteStep::write ? ENOSPC : 0; });
    GetParam().change(tasks, reminders, festivals);
    EXPECT_NE(held(), before) << "the change holds at once";
    ASSERT_TRUE(wait_for_all_queued_writes(30000));
    _set_atomic_write_fault({});
    set_data_save_failure_listener({});
    ASSERT_EQ(told.size(), 1u);
    try {
        std::rethrow_exception(told.front());
    } catch (const FileWriteError& error) {
        EXPECT_EQ(error.error_number(), ENOSPC);
        EXPECT_EQ(save_failure_text(error),
                  QStringLiteral("保存失败：磁盘空间不足，%1 未能写入，刚才的修改没有保存。").arg(name));
    } catch (...) {
        ADD_FAILURE() << "the failure is not the write's";
    }
    EXPECT_EQ(read_bytes(file), bytes_before);
    EXPECT_NE(held(), before) << "the change is still shown";

    // Once the disk takes it, the next save of the store carries the change.
    if (name == QLatin1String("tasks.json"))
        tasks.add_task("later", "2025-03-09");
    else if (name == QLatin1String("reminders.json"))
        reminders.add_reminder("later", "2025-03-09 09:00", 1);
    else
        festivals.add_festival("later", "solar", 3, 9);
    EXPECT_EQ(load_json(file, Json::array()), held());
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
