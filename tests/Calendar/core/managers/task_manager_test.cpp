#include "Calendar/core/data_paths.h"
#include "Calendar/core/deferred_writes.h"
#include "Calendar/core/task_manager.h"
#include "support/temp_data_dir.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace brindle;
using brindle::test::read_bytes;
using brindle::test::TempDataDir;
using brindle::test::write_bytes;

namespace {

const QDateTime kNow(QDate(2025, 3, 1), QTime(10, 20, 30));

class TaskManagerTest : public ::testing::Test {
protected:
    TempDataDir data_;

    // Written by hand with LF line ends, so any rewrite shows in the bytes.
    void write_tasks(const std::string& json) { write_bytes(tasks_file(), QByteArray::fromStdString(json)); }
    TaskManager make()
    {
        return TaskManager([] { return kNow; });
    }

    static std::vector<long long> ids_of(const std::vector<Json>& tasks)
    {
        std::vector<long long> ids;
        for (const Json& t : tasks)
            ids.push_back(t["id"].get<long long>());
        return ids;
    }
    static std::vector<long long> ids_of(const Json& tasks)
    {
        return ids_of(std::vector<Json>(tasks.begin(), tasks.end()));
    }
};

TEST_F(TaskManagerTest, MissingFileGivesEmptyListAndFirstIdOne)
{
    TaskManager tm = make();
    EXPECT_TRUE(tm.tasks().empty());
    EXPECT_TRUE(tm.get_tasks_by_date("2025-03-05").empty());
    EXPECT_FALSE(QFileInfo::exists(tasks_file()));

    const Json task = tm.add_task("写周报", "2025-03-05");
    EXPECT_EQ(task["id"], 1);
    EXPECT_EQ(task["created"], "2025-03-01 10:20:30");
    std::vector<std::string> keys;
    for (auto it = task.begin(); it != task.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"id", "name", "date", "task_type", "repeat_type", "repeat_value", "end_date",
                                        "remind_time", "created"}));
    EXPECT_EQ(load_json(tasks_file()), Json::array({task}));
}

TEST_F(TaskManagerTest, RecordsWithoutIdsAreNumberedInOrderWithoutWriting)
{
    const std::string original = "[{\"name\": \"a\"}, {\"name\": \"b\"}, {\"name\": \"c\"}]";
    write_tasks(original);
    TaskManager tm = make();
    EXPECT_EQ(ids_of(tm.tasks()), (std::vector<long long>{1, 2, 3}));
    EXPECT_EQ(read_bytes(tasks_file()).toStdString(), original);
}

TEST_F(TaskManagerTest, DuplicateIdsAreRenumberedSoADeleteRemovesOneRecord)
{
    write_tasks("[{\"name\": \"no id\", \"date\": \"2025-01-01\", \"task_type\": \"once\"},"
                " {\"id\": 1, \"name\": \"one\", \"date\": \"2025-01-01\", \"task_type\": \"once\"},"
                " {\"id\": 1, \"name\": \"again\", \"date\": \"2025-01-01\", \"task_type\": \"once\"}]");
    TaskManager tm = make();
    EXPECT_EQ(ids_of(tm.tasks()), (std::vector<long long>{1, 2, 3}));
    tm.delete_task(1);
    ASSERT_EQ(tm.tasks().size(), 2u);
    EXPECT_EQ(tm.tasks()[0]["name"], "one");
    EXPECT_TRUE(read_bytes(data_.file("crash.log")).contains("duplicate id 1 renumbered to 2"));
}

TEST_F(TaskManagerTest, NextIdCountsArchivedRecordsAndReusesADeletedLastId)
{
    TaskManager tm = make();
    for (const char* name : {"a", "b", "c"})
        tm.add_task(name, "2025-01-01");
    tm.delete_task(3);
    EXPECT_EQ(tm.add_task("d", "2025-01-01")["id"], 3);
    EXPECT_EQ(tm.archive_tasks({3}), 1);
    EXPECT_EQ(tm.add_task("e", "2025-01-01")["id"], 4);
}

TEST_F(TaskManagerTest, TasksOfADate)
{
    TaskManager tm = make();
    tm.add_task("once", "2025-03-05");
    tm.add_task("short date", "2025-3-5");
    tm.add_task("daily", "2025-01-30", "repeat", "daily", 1, "2025-02-02");
    tm.add_task("mondays", "2025-01-01", "repeat", "weekly", 0, "2025-01-31");
    tm.add_task("repeat none", "2025-02-01", "repeat", "none", nullptr, "2025-02-10");
    tm.add_task("open end", "2020-01-01", "repeat", "daily", 1);

    struct Case {
        const char* date;
        std::vector<long long> ids;
    };
    const Case cases[] = {
        {"2025-03-05", {1, 6}}, {"2025-3-5", {2}},         {"2025-01-30", {3, 6}}, {"2025-02-02", {3, 6}},
        {"2025-02-03", {6}},    {"2025-01-06", {4, 6}},    {"2025-01-27", {4, 6}}, {"2025-02-04", {6}},
        {"2025-01-07", {6}},    {"2025-02-01", {3, 5, 6}}, {"2025-02-10", {6}},    {"2080-06-01", {6}},
        {"2019-12-31", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids_of(tm.get_tasks_by_date(c.date)), c.ids) << c.date;
}

TEST_F(TaskManagerTest, MemoIsKeptUntilAChange)
{
    TaskManager tm = make();
    tm.add_task("a", "2025-03-05");
    const auto* first = &tm.get_tasks_by_date("2025-03-05");
    EXPECT_EQ(first, &tm.get_tasks_by_date("2025-03-05"));
    tm.add_task("b", "2025-03-05");
    EXPECT_EQ(tm.get_tasks_by_date("2025-03-05").size(), 2u);
}

// The write fails on its way to the disk (the folder is gone), after the
// change was shown: the dates keep the change, and the next save that lands
// carries it.
TEST_F(TaskManagerTest, AWriteThatFailsOnTheDiskKeepsTheChangeForTheNextSave)
{
    TaskManager tm = make();
    tm.add_task("a", "2025-03-05");
    ASSERT_EQ(tm.get_tasks_by_date("2025-03-05").size(), 1u);
    ASSERT_TRUE(wait_for_all_queued_writes(30000));
    QDir(data_.path()).removeRecursively();
    EXPECT_NO_THROW(tm.add_task("b", "2025-03-05"));
    EXPECT_EQ(ids_of(tm.get_tasks_by_date("2025-03-05")), (std::vector<long long>{1, 2}));
    ASSERT_TRUE(wait_for_all_queued_writes(30000));
    ASSERT_TRUE(QDir().mkpath(data_.path()));
    EXPECT_EQ(tm.add_task("c", "2025-03-05")["id"], 3);
    EXPECT_EQ(ids_of(TaskManager([] { return kNow; }).tasks()), (std::vector<long long>{1, 2, 3}));
}

TEST_F(TaskManagerTest, BadDateThrows)
{
    TaskManager tm = make();
    EXPECT_THROW(tm.get_tasks_by_date("2025-13-01"), std::invalid_argument);
    EXPECT_THROW(tm.get_tasks_by_date("tomorrow"), std::invalid_argument);
}

TEST_F(TaskManagerTest, UnreadableRecordsAreSkippedAndNotedOnce)
{
    write_tasks(R"([{"id": 1, "name": "no type", "date": "2025-03-01"},
        {"id": 2, "name": "no date", "task_type": "once"},
        {"id": 3, "name": "bad rule", "date": "2025-02-30", "task_type": "repeat", "repeat_type": "daily",
         "repeat_value": 1, "end_date": "2025-03-30"},
        {"id": 4, "name": "date not a text", "date": 20250301, "task_type": "once"},
        {"id": 5, "name": "good", "date": "2025-03-01", "task_type": "once"}])");
    TaskManager tm = make();
    EXPECT_EQ(ids_of(tm.get_tasks_by_date("2025-03-01")), (std::vector<long long>{5}));
    EXPECT_TRUE(tm.get_tasks_by_date("2025-03-02").empty());
    EXPECT_EQ(ids_of(tm.get_all_sorted()), (std::vector<long long>{3, 1, 5})); // by date text
    const QString log = QString::fromUtf8(read_bytes(data_.file("crash.log")));
    EXPECT_EQ(log.count(QStringLiteral("skipped unreadable task")), 3);
    EXPECT_TRUE(log.contains(QStringLiteral("task 1: task record without task_type")));
    EXPECT_TRUE(log.contains(QStringLiteral("task 2: task record without date")));
}

TEST_F(TaskManagerTest, ArchiveRestoreAndDeleteFromHistory)
{
    TaskManager tm = make();
    tm.add_task("a", "2025-03-05");
    tm.add_task("b", "2025-03-05");
    ASSERT_EQ(tm.archive_tasks({2}), 1);
    const Json archived_at = tm.tasks()[1]["archived_at"];

    // Task 2 keeps its first stamp; only task 1 counts.
    EXPECT_EQ(tm.archive_tasks({1, 2}), 1);
    EXPECT_EQ(tm.tasks()[1]["archived_at"], archived_at);
    EXPECT_TRUE(tm.get_tasks_by_date("2025-03-05").empty());
    EXPECT_TRUE(tm.get_all_sorted().empty());
    EXPECT_EQ(ids_of(tm.archived_tasks()), (std::vector<long long>{1, 2}));

    EXPECT_EQ(tm.restore_tasks({1}), 1);
    EXPECT_FALSE(tm.tasks()[0].contains("archived"));
    EXPECT_FALSE(tm.tasks()[0].contains("archived_at"));
    EXPECT_EQ(ids_of(tm.get_tasks_by_date("2025-03-05")), (std::vector<long long>{1}));

    EXPECT_EQ(tm.delete_archived({1}), 0); // active: never deleted here
    EXPECT_EQ(tm.delete_archived({1, 2}), 1);
    EXPECT_EQ(ids_of(tm.tasks()), (std::vector<long long>{1}));
}

TEST_F(TaskManagerTest, OperationsThatChangeNothingDoNotWrite)
{
    const std::string original =
        "[{\"id\": 1, \"name\": \"a\", \"date\": \"2025-03-05\", \"task_type\": \"once\"},\n"
        " {\"id\": 2, \"name\": \"b\", \"date\": \"2025-03-05\", \"task_type\": \"once\", \"archived\": true}]";
    write_tasks(original);
    TaskManager tm = make();
    EXPECT_FALSE(tm.update_task(9, Json{{"name", "x"}}));
    EXPECT_EQ(tm.archive_tasks({7, 8}), 0);
    EXPECT_EQ(tm.archive_tasks({}), 0);
    EXPECT_EQ(tm.restore_tasks({1}), 0);
    EXPECT_EQ(tm.delete_archived({1}), 0);
    EXPECT_EQ(read_bytes(tasks_file()).toStdString(), original);

    EXPECT_TRUE(tm.update_task(1, Json{{"name", "renamed"}, {"note", "new"}}));
    const Json stored = load_json(tasks_file());
    EXPECT_EQ(stored[0]["name"], "renamed");
    EXPECT_EQ(stored[0]["note"], "new");
}

TEST_F(TaskManagerTest, AllSortedIsStableByDate)
{
    TaskManager tm = make();
    tm.add_task("may a", "2025-05-01");
    tm.add_task("april", "2025-04-01");
    tm.add_task("may b", "2025-05-01");
    EXPECT_EQ(ids_of(tm.get_all_sorted()), (std::vector<long long>{2, 1, 3}));
}

TEST_F(TaskManagerTest, UnreadableFileIsCopiedAsideBeforeTheFirstWrite)
{
    const QByteArray corrupt = "\xEF\xBB\xBF[{\"id\": 1, \"name\": \"keep me\"}]";
    write_bytes(tasks_file(), corrupt);
    TaskManager tm = make();
    EXPECT_TRUE(tm.tasks().empty());
    EXPECT_EQ(read_bytes(tasks_file()), corrupt);

    tm.add_task("new", "2025-01-01");
    const QStringList copies = QDir(data_.path()).entryList({"tasks.json.corrupt-*"});
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(read_bytes(data_.file(copies[0])), corrupt);
    tm.add_task("newer", "2025-01-01");
    EXPECT_EQ(QDir(data_.path()).entryList({"tasks.json.corrupt-*"}).size(), 1);
}

TEST_F(TaskManagerTest, ReloadReadsTheReplacedFile)
{
    TaskManager tm = make();
    tm.add_task("a", "2025-03-05");
    ASSERT_EQ(tm.get_tasks_by_date("2025-03-05").size(), 1u);
    write_tasks("[{\"id\": 5, \"name\": \"cloud\", \"date\": \"2025-03-05\", \"task_type\": \"once\"},"
                " {\"id\": 5, \"name\": \"cloud 2\", \"date\": \"2025-03-06\", \"task_type\": \"once\"}]");
    tm.reload();
    EXPECT_EQ(ids_of(tm.get_tasks_by_date("2025-03-05")), (std::vector<long long>{5}));
    EXPECT_EQ(ids_of(tm.tasks()), (std::vector<long long>{5, 6}));
}

} // namespace

namespace {

TEST_F(TaskManagerTest, ReloadOfAnUnchangedFileKeepsTheListAndSeesEveryLaterEdit)
{
    write_tasks("[{\"id\": 1, \"name\": \"aaaa\", \"date\": \"2025-03-05\", \"task_type\": \"once\"},"
                " {\"id\": 2, \"name\": \"week\", \"date\": \"2025-03-03\", \"task_type\": \"repeat\","
                " \"repeat_type\": \"weekly\", \"repeat_value\": 2, \"end_date\": \"2025-03-31\"}]");
    TaskManager tm = make();
    ASSERT_EQ(ids_of(tm.get_tasks_by_date("2025-03-05")), (std::vector<long long>{1, 2}));
    tm.reload();
    EXPECT_EQ(ids_of(tm.get_tasks_by_date("2025-03-05")), (std::vector<long long>{1, 2}));
    EXPECT_EQ(ids_of(tm.get_tasks_by_date("2025-03-12")), (std::vector<long long>{2}));

    // Same length, other date and weekday: only the bytes tell the change.
    write_tasks("[{\"id\": 1, \"name\": \"aaaa\", \"date\": \"2025-03-06\", \"task_type\": \"once\"},"
                " {\"id\": 2, \"name\": \"week\", \"date\": \"2025-03-03\", \"task_type\": \"repeat\","
                " \"repeat_type\": \"weekly\", \"repeat_value\": 3, \"end_date\": \"2025-03-31\"}]");
    tm.reload();
    EXPECT_TRUE(tm.get_tasks_by_date("2025-03-05").empty());
    EXPECT_EQ(ids_of(tm.get_tasks_by_date("2025-03-06")), (std::vector<long long>{1, 2}));

    // A save in between: the next reload reads the file again, whatever it holds.
    tm.add_task("b", "2025-03-07");
    write_tasks("[{\"id\": 9, \"name\": \"cloud\", \"date\": \"2025-03-07\", \"task_type\": \"once\"}]");
    tm.reload();
    EXPECT_EQ(ids_of(tm.get_tasks_by_date("2025-03-07")), (std::vector<long long>{9}));
}

} // namespace
