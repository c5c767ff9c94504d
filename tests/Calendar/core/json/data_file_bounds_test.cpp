// Every data file is read within a bound, and every writer of the program
// keeps to the same bound: what the program writes it reads back whole. A
// file past it (put there from outside) is not read (the window would wait
// while a parser walks hundreds of megabytes), the store starts from its
// default, and the file is kept aside whole before the first write replaces
// it. The bounds leave room for far more than real use.
#include "Calendar/core/atomic_file.h"
#include "Calendar/core/config.h"
#include "Calendar/core/custom_festival_manager.h"
#include "Calendar/core/data_file_bounds.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/deferred_writes.h"
#include "Calendar/core/file_too_large_error.h"
#include "Calendar/core/holiday_manager.h"
#include "Calendar/core/json_io.h"
#include "Calendar/core/notepad_disk_store.h"
#include "Calendar/core/record_list_file.h"
#include "Calendar/core/reminder_manager.h"
#include "Calendar/core/save_failure_text.h"
#include "Calendar/core/task_manager.h"
#include "Calendar/core/window_config.h"
#include "support/fake_crypto_box.h"
#include "support/temp_data_dir.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <memory>

using namespace brindle;
using brindle::test::FakeCryptoBox;
using brindle::test::read_bytes;
using brindle::test::ScopedCryptoBox;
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

TEST(BoundedWrite, AWritePastTheBoundIsRefusedBeforeAnythingIsWritten)
{
    TempDataDir data;
    const QString path = data.file("f.json");
    save_json(path, Json::array({"abc"}), 13); // ["abc"] with its line ends and indent: 13 bytes
    EXPECT_EQ(read_bytes(path), QByteArray("[\r\n  \"abc\"\r\n]"));
    try {
        save_json(path, Json::array({"abcd"}), 13);
        ADD_FAILURE() << "written past the bound";
    } catch (const FileTooLargeError& error) {
        EXPECT_EQ(error.path(), path);
        EXPECT_EQ(error.size(), 14);
        EXPECT_EQ(error.max_bytes(), 13);
    }
    EXPECT_EQ(read_bytes(path), QByteArray("[\r\n  \"abc\"\r\n]"));
    EXPECT_EQ(QDir(data.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"f.json"}) << "no temporary file";
}

TEST(BoundedWrite, TheRefusalIsToldLikeAFullDiskWithTheLimit)
{
    const FileTooLargeError tasks(QStringLiteral("/data/tasks.json"), kTaskFileMaxBytes + 1, kTaskFileMaxBytes);
    EXPECT_EQ(save_failure_text(tasks),
              QStringLiteral("保存失败：数据将超过 16 MB 的上限，tasks.json 未能写入，刚才的修改没有保存。"));
    EXPECT_EQ(write_failure_cause(tasks), QStringLiteral("数据将超过 16 MB 的上限"));
    const FileTooLargeError notes(QStringLiteral("/data/notepad.json"), kNotepadFileMaxBytes + 1, kNotepadFileMaxBytes);
    EXPECT_EQ(QString::fromUtf8(notes.what()), QStringLiteral("notepad.json 将有 64.1 MB，超过 64 MB 的上限"));
    EXPECT_EQ(FileTooLargeError::megabytes_text(9 << 20), QStringLiteral("9"));
    EXPECT_EQ(FileTooLargeError::megabytes_text((9 << 20) + (1 << 19)), QStringLiteral("9.5"));
}

// One store seen from outside: its own writer grows one value by whole
// units, a fresh store reads the value back.
class StoreProbe {
public:
    virtual ~StoreProbe() = default;
    // Writes the value at `units`; the failure text when the store refuses.
    virtual std::optional<QString> write(qint64 units) = 0;
    // The units a freshly started store reads back; nullopt when it reads none.
    virtual std::optional<qint64> read_back() = 0;
    // The units the writing store holds now, for stores that undo a failed change.
    virtual std::optional<qint64> in_memory() { return std::nullopt; }
};

template <class Change> std::optional<QString> saved_or_text(Change change)
{
    try {
        change();
        return std::nullopt;
    } catch (const FileWriteError& error) {
        return save_failure_text(error);
    }
}

std::optional<qint64> text_units(const Json& records, const char* key)
{
    if (records.size() != 1 || !records[0].contains(key))
        return std::nullopt;
    return qint64(records[0][key].get<std::string>().size());
}

class TaskProbe : public StoreProbe {
public:
    TaskProbe() : id_(tasks_.add_task("", "2025-03-05")["id"].get<long long>()) { }
    std::optional<QString> write(qint64 units) override
    {
        return saved_or_text([&] { tasks_.update_task(id_, Json{{"name", std::string(size_t(units), 'x')}}); });
    }
    std::optional<qint64> read_back() override
    {
        return text_units(TaskManager([] { return kBoundClock; }).tasks(), "name");
    }
    std::optional<qint64> in_memory() override { return text_units(tasks_.tasks(), "name"); }

private:
    TaskManager tasks_{[] { return kBoundClock; }};
    long long id_;
};

class ReminderProbe : public StoreProbe {
public:
    ReminderProbe() : id_(reminders_.add_reminder("", "2025-03-05 09:00", 1)["id"].get<long long>()) { }
    std::optional<QString> write(qint64 units) override
    {
        return saved_or_text([&] {
            reminders_.update_reminder(id_, Json{{"title", std::string(size_t(units), 'x')}});
        });
    }
    std::optional<qint64> read_back() override { return text_units(ReminderManager().reminders(), "title"); }
    std::optional<qint64> in_memory() override { return text_units(reminders_.reminders(), "title"); }

private:
    ReminderManager reminders_;
    long long id_;
};

class FestivalProbe : public StoreProbe {
public:
    FestivalProbe() : id_(festivals_.add_festival("", "solar", 1, 2)["id"].get<long long>()) { }
    std::optional<QString> write(qint64 units) override
    {
        return saved_or_text([&] { festivals_.update_festival(id_, Json{{"name", std::string(size_t(units), 'x')}}); });
    }
    std::optional<qint64> read_back() override { return text_units(CustomFestivalManager().festivals(), "name"); }
    std::optional<qint64> in_memory() override { return text_units(festivals_.festivals(), "name"); }

private:
    CustomFestivalManager festivals_;
    long long id_;
};

// A setting keeps its new value for the run when its file cannot take it,
// as on a full disk; what matters here is the file.
class ConfigProbe : public StoreProbe {
public:
    std::optional<QString> write(qint64 units) override
    {
        return saved_or_text([&] { config_.set("note", std::string(size_t(units), 'x')); });
    }
    std::optional<qint64> read_back() override
    {
        const Json note = Config().get("note");
        return note.is_string() ? std::optional<qint64>(note.get<std::string>().size()) : std::nullopt;
    }

private:
    Config config_;
};

// The window geometry is stored as base64: three bytes make four characters.
class WindowConfigProbe : public StoreProbe {
public:
    std::optional<QString> write(qint64 units) override
    {
        return saved_or_text([&] { config_.set_geometry(QByteArray(3 * units + 3, 'g')); });
    }
    std::optional<qint64> read_back() override
    {
        const QVariant geometry = WindowConfig().get_geometry();
        return geometry.isValid() ? std::optional<qint64>(geometry.toByteArray().size() / 3 - 1) : std::nullopt;
    }

private:
    WindowConfig config_;
};

// The test box's tokens are base64 too: three characters of a note make four
// of the file.
class NotepadProbe : public StoreProbe {
public:
    NotepadProbe() : scoped_(box_) { }
    std::optional<QString> write(qint64 units) override
    {
        return notepad_disk_write(
            Json::array({Json{{"id", 1}, {"title", "t"}, {"content", std::string(size_t(3 * units), 'x')}}}));
    }
    std::optional<qint64> read_back() override
    {
        const NotepadReadResult read = notepad_disk_read();
        if (!read.notes || read.err)
            return std::nullopt;
        return text_units(*read.notes, "content").value_or(-3) / 3;
    }

private:
    FakeCryptoBox box_;
    ScopedCryptoBox scoped_;
};

struct StoreBound {
    const char* file;
    qint64 bound;
    std::function<std::unique_ptr<StoreProbe>()> make;
};

void PrintTo(const StoreBound& store, std::ostream* os)
{
    *os << store.file;
}

class StoreWriteBound : public ::testing::TestWithParam<StoreBound> {
protected:
    // The file once its saves in line have landed.
    qint64 file_size() const
    {
        const QString path = data_.file(QString::fromLatin1(GetParam().file));
        wait_for_queued_writes(path);
        return QFileInfo(path).size();
    }
    TempDataDir data_;
};

TEST_P(StoreWriteBound, TheLargestFileTheStoreWritesReadsBackWholeAndTheNextIsRefusedWithTheLimit)
{
    const QString name = QString::fromLatin1(GetParam().file);
    const QString path = data_.file(name);
    const std::unique_ptr<StoreProbe> store = GetParam().make();
    ASSERT_EQ(store->write(0), std::nullopt);
    const qint64 empty = file_size();
    ASSERT_EQ(store->write(1), std::nullopt);
    const qint64 step = file_size() - empty;
    ASSERT_GT(step, 0);

    // The largest value whose file stays within the bound.
    const qint64 largest = (GetParam().bound - empty) / step;
    ASSERT_EQ(store->write(largest), std::nullopt);
    EXPECT_LE(file_size(), GetParam().bound);
    EXPECT_GT(file_size(), GetParam().bound - step);
    EXPECT_EQ(store->read_back(), largest) << "what the program wrote is read back whole";
    const QByteArray at_bound = read_bytes(path);

    // One unit more is refused before anything is written, with the limit.
    const std::optional<QString> refused = store->write(largest + 1);
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(
        refused->contains(QStringLiteral("超过 %1 MB 的上限").arg(FileTooLargeError::megabytes_text(GetParam().bound))))
        << refused->toStdString();
    EXPECT_TRUE(refused->contains(name)) << refused->toStdString();
    EXPECT_EQ(read_bytes(path), at_bound);
    EXPECT_EQ(store->read_back(), largest);
    if (const auto held = store->in_memory())
        EXPECT_EQ(*held, largest) << "the store undid the change it could not write";
    EXPECT_TRUE(copies_set_aside(data_.path(), name).isEmpty()) << "a valid file is never set aside";
    EXPECT_EQ(QDir(data_.path()).entryList({name + QStringLiteral(".tmp*")}, QDir::Files | QDir::Hidden),
              QStringList());

    // The store still writes what fits.
    EXPECT_EQ(store->write(largest - 1), std::nullopt);
    EXPECT_EQ(store->read_back(), largest - 1);
}

INSTANTIATE_TEST_SUITE_P(
    EachStore, StoreWriteBound,
    ::testing::Values(
        StoreBound{"tasks.json", kTaskFileMaxBytes, [] { return std::make_unique<TaskProbe>(); }},
        StoreBound{"reminders.json", kReminderFileMaxBytes, [] { return std::make_unique<ReminderProbe>(); }},
        StoreBound{"custom_festivals.json", kFestivalFileMaxBytes, [] { return std::make_unique<FestivalProbe>(); }},
        StoreBound{"config.json", kSettingsFileMaxBytes, [] { return std::make_unique<ConfigProbe>(); }},
        StoreBound{"window_config.json", kSettingsFileMaxBytes, [] { return std::make_unique<WindowConfigProbe>(); }},
        StoreBound{"notepad.json", kNotepadFileMaxBytes, [] { return std::make_unique<NotepadProbe>(); }}),
    [](const ::testing::TestParamInfo<StoreBound>& info) {
        std::string name = info.param.file;
        return name.substr(0, name.find('.'));
    });

struct RecordStore {
    const char* file;
    qint64 bound;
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
    write_bytes(path, padded_json(one_record, GetParam().bound));
    EXPECT_EQ(GetParam().loaded(), 1u) << "a file at the bound is read";

    const QByteArray past = padded_json(one_record, GetParam().bound + 1);
    write_bytes(path, past);
    EXPECT_EQ(GetParam().loaded(), 0u);
    EXPECT_EQ(read_bytes(path), past) << "nothing is written at start";
    EXPECT_TRUE(copies_set_aside(data_.path(), QString::fromLatin1(GetParam().file)).isEmpty());

    GetParam().change();
    const QStringList copies = copies_set_aside(data_.path(), QString::fromLatin1(GetParam().file));
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(QFileInfo(data_.file(copies[0])).size(), past.size());
    wait_for_queued_writes(path);
    EXPECT_LT(QFileInfo(path).size(), 1000);
}

INSTANTIATE_TEST_SUITE_P(
    EachStore, RecordFileBound,
    ::testing::Values(RecordStore{"tasks.json", kTaskFileMaxBytes,
                                  [] { return TaskManager([] { return kBoundClock; }).tasks().size(); },
                                  [] { TaskManager([] { return kBoundClock; }).add_task("a", "2025-03-05"); }},
                      RecordStore{"reminders.json", kReminderFileMaxBytes,
                                  [] { return ReminderManager().reminders().size(); },
                                  [] { ReminderManager().add_reminder("a", "2025-03-05 09:00", 1); }},
                      RecordStore{"custom_festivals.json", kFestivalFileMaxBytes,
                                  [] { return CustomFestivalManager().festivals().size(); },
                                  [] { CustomFestivalManager().add_festival("a", "solar", 1, 2); }}),
    [](const ::testing::TestParamInfo<RecordStore>& info) {
        std::string name = info.param.file;
        return name.substr(0, name.find('.'));
    });

// Years of a busy calendar, written by the store's own writer in the form
// add_task gives a record, start whole.
TEST(RecordFileBound, ThirtyThreeThousandTasksStartWhole)
{
    TempDataDir data;
    Json model = TaskManager([] {
                     return kBoundClock;
                 }).add_task("每周例会与项目进度同步", "2025-03-05", "once", "none", nullptr, nullptr, "09:30");
    Json tasks = Json::array();
    for (int i = 1; i <= 33000; ++i) {
        model["id"] = i;
        model["name"] = "每周例会与项目进度同步 " + std::to_string(i);
        model["date"] = QDate(2023, 1, 1).addDays(i % 1500).toString(Qt::ISODate).toStdString();
        tasks.push_back(model);
    }
    RecordListFile(tasks_file(), kTaskFileMaxBytes).save(tasks);
    wait_for_queued_writes(tasks_file());
    EXPECT_GT(QFileInfo(tasks_file()).size(), 8 << 20) << "past the bound this file once had";
    const TaskManager started([] { return kBoundClock; });
    EXPECT_EQ(started.tasks(), tasks);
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
