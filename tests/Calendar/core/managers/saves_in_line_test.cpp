// The stores' saves leave the thread that asks: on a disk that holds every
// write, each change holds in memory at once and the caller goes on; the
// writes land afterwards in the order asked, each carrying the changes
// before it, and a whole selection deleted is one write of its file.
#include "Calendar/core/atomic_file.h"
#include "Calendar/core/custom_festival_manager.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/deferred_writes.h"
#include "Calendar/core/json_io.h"
#include "Calendar/core/reminder_manager.h"
#include "Calendar/core/task_manager.h"
#include "support/held_line_disk.h"
#include "support/temp_data_dir.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace brindle;
using brindle::test::bytes_on_disk_now;
using brindle::test::HeldLineDisk;
using brindle::test::TempDataDir;

namespace {

const QDateTime kLineClock(QDate(2025, 3, 1), QTime(10, 20, 30));

struct Stores {
    TaskManager tasks{[] { return kLineClock; }};
    ReminderManager reminders;
    CustomFestivalManager festivals;
};

struct StoreCase {
    const char* name;
    const char* file;
    std::function<void(Stores&, int n)> add;                         // adds the n-th record
    std::function<size_t(Stores&)> held;                             // records in memory
    std::function<void(Stores&, std::vector<long long>)> delete_all; // a whole selection
};

void PrintTo(const StoreCase& c, std::ostream* os)
{
    *os << c.name;
}

// How many records the file holds as it stands, not waiting for the line.
QString records_now(const QString& path)
{
    const auto parsed = parse_json_bytes(bytes_on_disk_now(path).toStdString());
    return QString::number(parsed && parsed->is_array() ? parsed->size() : 0);
}

class StoreSavesTest : public ::testing::TestWithParam<StoreCase> {
protected:
    TempDataDir data_;
    QString file() const { return data_.file(QString::fromLatin1(GetParam().file)); }
};

TEST_P(StoreSavesTest, ChangesHoldAtOnceAndLandInOrderOffTheAskersThread)
{
    Stores stores;
    {
        HeldLineDisk disk;
        disk.look_at_each_start([this] { return records_now(file()); });
        for (int n = 1; n <= 3; ++n)
            GetParam().add(stores, n);
        EXPECT_EQ(GetParam().held(stores), 3u) << "each change holds at once";
        EXPECT_EQ(disk.written_on_this_thread(), 0) << "no write ran on the asker's thread";
        EXPECT_EQ(records_now(file()), QStringLiteral("0")) << "the disk holds every write";
        disk.release();
        ASSERT_TRUE(wait_for_all_queued_writes(30000));
        // Each write found the file as the one before it left it.
        const std::vector<QString> seen = disk.looks();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.front(), QStringLiteral("0"));
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    }
    // A read waits for the line and finds every change.
    EXPECT_EQ(load_json(file(), Json::array()).size(), 3u);
}

TEST_P(StoreSavesTest, AWholeSelectionDeletedIsOneWrite)
{
    Stores stores;
    std::vector<long long> ids;
    for (int n = 1; n <= 2000; ++n)
        ids.push_back(n);
    // The records go to the file directly: the test counts only the delete.
    Json records = Json::array();
    for (long long id : ids)
        records.push_back({{"id", id}});
    save_json(file(), records);
    stores.tasks.reload();
    stores.reminders.reload();
    stores.festivals.reload();
    ASSERT_EQ(GetParam().held(stores), 2000u);

    std::atomic<int> writes{0};
    _set_atomic_write_fault([&](AtomicWriteStep step) {
        if (step == AtomicWriteStep::create)
            ++writes;
        return 0;
    });
    GetParam().delete_all(stores, ids);
    ASSERT_TRUE(wait_for_all_queued_writes(30000));
    _set_atomic_write_fault({});
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(GetParam().held(stores), 0u);
    EXPECT_EQ(load_json(file(), Json::array()), Json::array());
}

INSTANTIATE_TEST_SUITE_P(
    EachStore, StoreSavesTest,
    ::testing::Values(
        StoreCase{"tasks", "tasks.json",
                  [](Stores& s, int n) { s.tasks.add_task(QStringLiteral("任务%1").arg(n), "2025-03-05"); },
                  [](Stores& s) { return s.tasks.tasks().size(); },
                  [](Stores& s, std::vector<long long> ids) { s.tasks.delete_tasks(ids); }},
        StoreCase{
            "reminders", "reminders.json",
            [](Stores& s, int n) { s.reminders.add_reminder(QStringLiteral("提醒%1").arg(n), "2025-03-05 09:00", 1); },
            [](Stores& s) { return s.reminders.reminders().size(); },
            [](Stores& s, std::vector<long long> ids) { s.reminders.delete_reminders(ids); }},
        StoreCase{"festivals", "custom_festivals.json",
                  [](Stores& s, int n) { s.festivals.add_festival(QStringLiteral("节日%1").arg(n), "solar", 3, n); },
                  [](Stores& s) { return s.festivals.festivals().size(); },
                  [](Stores& s, std::vector<long long> ids) { s.festivals.delete_festivals(ids); }}),
    [](const ::testing::TestParamInfo<StoreCase>& info) { return std::string(info.param.name); });

} // namespace
