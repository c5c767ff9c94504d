// Every data file is read within a bound: a file past it is not read (the
// window would wait while a parser walks hundreds of megabytes), the store
// starts from its default, and the file is kept aside whole before the first
// write replaces it. The bounds leave room for far more than real use.
#include "Calendar/core/atomic_file.h"
#include "Calendar/core/custom_festival_manager.h"
#include "Calendar/core/data_file_bounds.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/holiday_manager.h"
#include "Calendar/core/json_io.h"
#include "Calendar/core/reminder_manager.h"
#include "Calendar/core/task_manager.h"
#include "support/temp_data_dir.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace brindle;
using brindle::test::read_bytes;
using brindle::test::TempDataDir;
using brindle::test::write_bytes;

namespace {

const QDateTime kBoundClock(QDate(2025, 3, 1), QTime(10, 20, 30));

// Valid JSON of exactly `size` bytes: the text, then blanks before its end.
QByteArray padded_json(const std::string& json, qint64 size)
{
    QByteArray bytes = QByteArray::fromStdString(json);
    return bytes + QByteArray(size - bytes.size(), ' ');
}

QStringList copies_set_aside(const QString& folder, const QString& name)
{
    return QDir(folder).entryList({name + QStringLiteral(".corrupt-*")}, QDir::Files);
}

TEST(BoundedRead, AFileAtItsBoundIsReadAndOnePastIsNot)
{
    TempDataDir data;
    const QString path = data.file("f");
    write_bytes(path, QByteArray(1000, 'x'));
    bool ok = false;
    EXPECT_EQ(read_file_bytes(path, &ok, 1000).size(), 1000);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(read_file_bytes(path, &ok, 999).isEmpty());
    EXPECT_FALSE(ok);

    write_bytes(path, padded_json("[1]", 1000));
    EXPECT_EQ(load_json_ex(path, Json(), 1000).status, JsonLoadStatus::Ok);
    const JsonLoadResult past = load_json_ex(path, Json::object(), 999);
    EXPECT_EQ(past.status, JsonLoadStatus::Unreadable);
    EXPECT_EQ(past.value, Json::object());
}

struct RecordStore {
    const char* file;
    std::function<size_t()> loaded; // records the store holds after a start
    std::function<void()> change;   // one saved change
};

void PrintTo(const RecordStore& store, std::ostream* os)
{
    *os << store.file;
}

class RecordFileBound : public ::testing::TestWithParam<RecordStore> {
protected:
    TempDataDir data_;
};

TEST_P(RecordFileBound, AFilePastTheBoundStartsEmptyAndIsKeptAsideWholeAtTheFirstWrite)
{
    const QString path = data_.file(QString::fromLatin1(GetParam().file));
    const std::string one_record = R"([{"id": 1, "name": "n", "title": "t", "type": "solar", "month": 1, "day": 1,
        "date": "2025-03-05", "task_type": "once", "start_datetime": "2025-03-05 09:00", "reminder_type": "once"}])";
    write_bytes(path, padded_json(one_record, kRecordFileMaxBytes));
    EXPECT_EQ(GetParam().loaded(), 1u) << "a file at the bound is read";

    const QByteArray past = padded_json(one_record, kRecordFileMaxBytes + 1);
    write_bytes(path, past);
    EXPECT_EQ(GetParam().loaded(), 0u);
    EXPECT_EQ(read_bytes(path), past) << "nothing is written at start";
    EXPECT_TRUE(copies_set_aside(data_.path(), QString::fromLatin1(GetParam().file)).isEmpty());

    GetParam().change();
    const QStringList copies = copies_set_aside(data_.path(), QString::fromLatin1(GetParam().file));
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(QFileInfo(data_.file(copies[0])).size(), past.size());
    EXPECT_LT(QFileInfo(path).size(), 1000);
}

INSTANTIATE_TEST_SUITE_P(
    EachStore, RecordFileBound,
    ::testing::Values(RecordStore{"tasks.json", [] { return TaskManager([] { return kBoundClock; }).tasks().size(); },
                                  [] { TaskManager([] { return kBoundClock; }).add_task("a", "2025-03-05"); }},
                      RecordStore{"reminders.json", [] { return ReminderManager().reminders().size(); },
                                  [] { ReminderManager().add_reminder("a", "2025-03-05 09:00", 1); }},
                      RecordStore{"custom_festivals.json", [] { return CustomFestivalManager().festivals().size(); },
                                  [] { CustomFestivalManager().add_festival("a", "solar", 1, 2); }}),
    [](const ::testing::TestParamInfo<RecordStore>& info) {
        std::string name = info.param.file;
        return name.substr(0, name.find('.'));
    });

TEST(RecordFileBound, TwentyThousandTasksStillLoad)
{
    TempDataDir data;
    Json tasks = Json::array();
    for (int i = 1; i <= 20000; ++i) {
        tasks.push_back(Json{{"id", i},
                             {"name", "每周例会与项目进度同步 " + std::to_string(i)},
                             {"date", "2025-03-05"},
                             {"task_type", "once"},
                             {"repeat_type", "none"},
                             {"repeat_value", nullptr},
                             {"end_date", nullptr},
                             {"remind_time", "09:30"},
                             {"created", "2025-03-01 10:20:30"}});
    }
    save_json(tasks_file(), tasks);
    ASSERT_LT(QFileInfo(tasks_file()).size(), kRecordFileMaxBytes);
    EXPECT_EQ(TaskManager([] { return kBoundClock; }).tasks().size(), 20000u);
}

TEST(HolidayFileBound, AHolidayFilePastTheBoundLeavesTheBuiltInMarks)
{
    TempDataDir data;
    write_bytes(holidays_file(), padded_json(R"({"2026-02-14": "休"})", kDataFileMaxBytes));
    EXPECT_EQ(HolidayManager().get_holiday_type(QStringLiteral("2026-02-14")), QStringLiteral("休"));
    write_bytes(holidays_file(), padded_json(R"({"2026-02-14": "休"})", kDataFileMaxBytes + 1));
    EXPECT_EQ(HolidayManager().get_holiday_type(QStringLiteral("2026-02-14")), QStringLiteral("班"));
}

} // namespace
