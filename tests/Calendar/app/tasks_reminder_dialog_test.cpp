// The reminder form: its two-phase entry on the deferral queue, the defaults
// and visible fields, what a save writes to reminders.json, and that a saved
// reminder is due in its minute through the reminder manager's check.
#include "Calendar/app/reminder_dialog.h"
#include "Calendar/core/atomic_file.h"
#include "Calendar/core/deferred_writes.h"
#include "Calendar/core/data_file_bounds.h"
#include "Calendar/core/data_paths.h"
#include "tasks_fixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>

namespace brindle::test {
namespace {

const QDateTime kNow(QDate(2025, 3, 10), QTime(8, 5, 0));

template <class W> W* field(QDialog& d, const char* name)
{
    W* w = d.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

bool shown(QDialog& d, const char* name)
{
    return !field<QWidget>(d, name)->isHidden();
}

void accept(QDialog& d)
{
    d.accept();
}

class TasksReminderDialogTest : public TasksFixture {
protected:
    std::unique_ptr<ReminderDialog> form_;
    int done_ = 0;

    void SetUp() override
    {
        TasksFixture::SetUp();
        form_ = std::make_unique<ReminderDialog>(
            &window_, &queue_, [this] { return closing_; }, *reminders_, host_, [] { return kNow; });
    }
    void TearDown() override
    {
        form_.reset();
        TasksFixture::TearDown();
    }
    void request(std::optional<Json> record = std::nullopt)
    {
        form_->add_reminder_dialog(std::move(record), [this] { ++done_; });
    }
    Json only_record() const
    {
        const Json all = disk(QStringLiteral("reminders.json"));
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? Json() : all[0];
    }
    // The due check as the reminder checker runs it, on a freshly read file.
    static size_t due_count(ReminderManager& manager, const QDateTime& at)
    {
        return manager.get_active_reminders_for_datetime(at).size();
    }
};

TEST_F(TasksReminderDialogTest, NewOneTimeReminderIsStoredAndDueOncePerMinute)
{
    scripts_[QStringLiteral("新增提醒")] = [](QDialog& d) {
        // The defaults of a new reminder, the repeating part included.
        EXPECT_TRUE(field<QRadioButton>(d, "once_radio")->isChecked());
        EXPECT_EQ(field<QDateEdit>(d, "once_date")->date(), kNow.date());
        EXPECT_EQ(field<QTimeEdit>(d, "once_time")->time(), kNow.time());
        EXPECT_EQ(field<QSpinBox>(d, "duration_spin")->value(), 1);
        EXPECT_EQ(field<QComboBox>(d, "repeat_type_combo")->currentText(), QStringLiteral("每小时"));
        EXPECT_EQ(field<QSpinBox>(d, "hourly_spin")->value(), 1);
        EXPECT_EQ(field<QComboBox>(d, "hourly_minute_combo")->currentText(), QStringLiteral("00"));
        EXPECT_EQ(field<QComboBox>(d, "hourly_minute_combo")->count(), 60);
        EXPECT_EQ(field<QDateEdit>(d, "start_date_edit")->date(), kNow.date());
        EXPECT_EQ(field<QDateEdit>(d, "end_date_edit")->date(), QDate(2025, 4, 9));
        EXPECT_EQ(field<QTimeEdit>(d, "remind_time_edit")->time(), kNow.time());

        field<QLineEdit>(d, "title_edit")->setText(QStringLiteral("  喝水  "));
        field<QDateEdit>(d, "once_date")->setDate(QDate(2025, 3, 10));
        field<QTimeEdit>(d, "once_time")->setTime(QTime(9, 30));
        field<QSpinBox>(d, "duration_spin")->setValue(3);
        accept(d);
    };
    request();
    form_->add_reminder_dialog(std::nullopt, [this] { done_ += 100; }); // while one is pending: ignored
    EXPECT_TRUE(opened_.isEmpty()) << "built inside the request";
    EXPECT_EQ(queue_.pending_keys(), QStringList{QStringLiteral("reminder_dlg")});
    EXPECT_EQ(*queue_.deadline(QStringLiteral("reminder_dlg")), clock_s_);

    run_deferred();
    EXPECT_EQ(opened_, QStringList{QStringLiteral("新增提醒")});
    EXPECT_EQ(done_, 1);
    EXPECT_FALSE(form_->dialog_open());
    EXPECT_EQ(host_.calls_, QStringList{QStringLiteral("panel")});

    const Json r = only_record();
    EXPECT_EQ(r, Json::parse(R"({"id": 1, "title": "喝水", "start_datetime": "2025-03-10 09:30", "duration": 3,
        "end_date": "2025-03-12", "active": true, "reminder_type": "once", "repeat_type": "none",
        "repeat_value": null, "repeat_end_date": null, "remind_time": "09:30"})"));

    ReminderManager checker;
    EXPECT_EQ(due_count(checker, QDateTime(QDate(2025, 3, 10), QTime(9, 29, 50))), 0u);
    EXPECT_EQ(due_count(checker, QDateTime(QDate(2025, 3, 10), QTime(9, 30, 0))), 1u);
    EXPECT_EQ(due_count(checker, QDateTime(QDate(2025, 3, 10), QTime(9, 30, 40))), 0u) << "same minute key";
    EXPECT_EQ(due_count(checker, QDateTime(QDate(2025, 3, 11), QTime(9, 30, 0))), 0u);
}

// A reminders.json that the new reminder would carry past the bound its
// reader accepts: refused at once, with its cause. (A full disk refuses the
// write only once it is on its way: the form has closed by then.)
TEST_F(TasksReminderDialogTest, AReminderThatCannotBeStoredKeepsTheFormOpenAndNeverFires)
{
    const struct {
        const char* name;
        std::function<void()> before; // makes the next write fail
        const char* cause;
    } cases[] = {
        {"file at its bound",
         [this] {
             // One reminder whose title leaves less room than a new reminder takes.
             const long long id = reminders_->add_reminder("", "2025-01-01 07:00", 1)["id"].get<long long>();
             wait_for_queued_writes(reminders_file());
             const qint64 room = kReminderFileMaxBytes - QFileInfo(reminders_file()).size();
             reminders_->update_reminder(id, Json{{"title", std::string(size_t(room - 100), 'x')}});
         },
         "数据将超过 8 MB 的上限"},
    };
    const QDateTime due(QDate(2025, 3, 10), QTime(9, 30));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes_.clear();
        done_ = 0;
        c.before();
        const Json reminders_before = reminders_->reminders();
        const QByteArray file_before = read_bytes(reminders_file());
        std::vector<bool> accepted; // after each OK
        scripts_[QStringLiteral("新增提醒")] = [&](QDialog& d) {
            field<QLineEdit>(d, "title_edit")->setText(QStringLiteral("吃药"));
            field<QDateEdit>(d, "once_date")->setDate(due.date());
            field<QTimeEdit>(d, "once_time")->setTime(due.time());
            accept(d);
            accepted.push_back(d.result() == QDialog::Accepted);
            EXPECT_EQ(field<QLineEdit>(d, "title_edit")->text(), QStringLiteral("吃药"));
            EXPECT_EQ(due_count(*reminders_, due), 0u) << "a reminder that is not stored does not fire";
            d.reject();
        };
        request();
        run_deferred();
        _set_atomic_write_fault({});
        EXPECT_EQ(accepted, std::vector<bool>{false});
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].title, QStringLiteral("保存失败"));
        EXPECT_EQ(boxes_[0].text,
                  QStringLiteral("保存失败：%1，reminders.json 未能写入，刚才的修改没有保存。")
                      .arg(QString::fromUtf8(c.cause)));
        EXPECT_EQ(reminders_->reminders(), reminders_before);
        EXPECT_EQ(read_bytes(reminders_file()), file_before);
        EXPECT_EQ(due_count(*reminders_, due), 0u);
        EXPECT_EQ(done_, 1);
    }
}

struct RepeatCase {
    const char* name;
    int type_index;
    std::function<void(QDialog&)> fill; // the type's own field and time
    Json stored;                        // expected members
    QDateTime due;
    QDateTime not_due;
};

TEST_F(TasksReminderDialogTest, RepeatingRemindersStoreTheirRuleAndFireAtTheirMinute)
{
    const std::vector<RepeatCase> cases = {
        {"hourly every 2 h at :15", 0,
         [](QDialog& d) {
             field<QSpinBox>(d, "hourly_spin")->setValue(2);
             field<QComboBox>(d, "hourly_minute_combo")->setCurrentText(QStringLiteral("15"));
         },
         Json::parse(R"({"start_datetime": "2025-03-10 00:15", "remind_time": "00:15", "repeat_type": "hourly",
             "repeat_value": 2, "duration": 1, "end_date": "2025-03-10", "repeat_end_date": "2025-04-09"})"),
         QDateTime(QDate(2025, 3, 10), QTime(2, 15)), QDateTime(QDate(2025, 3, 10), QTime(3, 15))},
        {"daily", 1, [](QDialog& d) { field<QTimeEdit>(d, "remind_time_edit")->setTime(QTime(7, 40)); },
         Json::parse(R"({"start_datetime": "2025-03-10 07:40", "remind_time": "07:40", "repeat_type": "daily",
             "repeat_value": 1, "repeat_end_date": "2025-04-09"})"),
         QDateTime(QDate(2025, 3, 12), QTime(7, 40)), QDateTime(QDate(2025, 3, 12), QTime(7, 41))},
        {"weekly on Sunday", 2,
         [](QDialog& d) {
             field<QComboBox>(d, "weekly_combo")->setCurrentText(QStringLiteral("周日"));
             field<QTimeEdit>(d, "remind_time_edit")->setTime(QTime(20, 0));
         },
         Json::parse(R"({"repeat_type": "weekly", "repeat_value": 6, "remind_time": "20:00"})"),
         QDateTime(QDate(2025, 3, 16), QTime(20, 0)), QDateTime(QDate(2025, 3, 17), QTime(20, 0))},
        {"monthly on the 31st", 3,
         [](QDialog& d) {
             field<QSpinBox>(d, "monthly_spin")->setValue(31);
             field<QTimeEdit>(d, "remind_time_edit")->setTime(QTime(9, 0));
         },
         Json::parse(R"({"repeat_type": "monthly_by_date", "repeat_value": 31, "remind_time": "09:00"})"),
         QDateTime(QDate(2025, 3, 31), QTime(9, 0)), QDateTime(QDate(2025, 3, 30), QTime(9, 0))},
    };
    for (const RepeatCase& c : cases) {
        SCOPED_TRACE(c.name);
        write_records(QStringLiteral("reminders.json"), Json::array());
        scripts_[QStringLiteral("新增提醒")] = [&c](QDialog& d) {
            field<QLineEdit>(d, "title_edit")->setText(QStringLiteral("提醒"));
            field<QRadioButton>(d, "repeat_radio")->setChecked(true);
            field<QComboBox>(d, "repeat_type_combo")->setCurrentIndex(c.type_index);
            field<QDateEdit>(d, "start_date_edit")->setDate(QDate(2025, 3, 10));
            field<QDateEdit>(d, "end_date_edit")->setDate(QDate(2025, 4, 9));
            c.fill(d);
            accept(d);
        };
        request();
        run_deferred();
        const Json r = only_record();
        EXPECT_EQ(r.value("reminder_type", ""), "repeat");
        for (auto it = c.stored.begin(); it != c.stored.end(); ++it)
            EXPECT_EQ(r.value(it.key(), Json()), it.value()) << it.key();

        ReminderManager checker;
        EXPECT_EQ(due_count(checker, c.due), 1u);
        EXPECT_EQ(due_count(checker, c.due), 0u) << "reported once per minute key";
        EXPECT_EQ(due_count(checker, c.not_due), 0u);
    }
}

TEST_F(TasksReminderDialogTest, VisibleFieldsFollowKindAndRepeatType)
{
    scripts_[QStringLiteral("新增提醒")] = [](QDialog& d) {
        auto* repeat = field<QRadioButton>(d, "repeat_radio");
        auto* once = field<QRadioButton>(d, "once_radio");
        auto* type = field<QComboBox>(d, "repeat_type_combo");
        EXPECT_TRUE(shown(d, "once_widget"));
        EXPECT_TRUE(shown(d, "duration_spin"));
        EXPECT_FALSE(shown(d, "repeat_widget"));

        repeat->setChecked(true);
        // type index → hourly_spin, weekly_combo, monthly_spin, remind_time_widget, hourly_minute_widget
        const std::vector<std::array<bool, 5>> table = {{true, false, false, false, true},
                                                        {false, false, false, true, false},
                                                        {false, true, false, true, false},
                                                        {false, false, true, true, false}};
        for (int i = 3; i >= 0; --i) {
            type->setCurrentIndex(i);
            SCOPED_TRACE(i);
            EXPECT_FALSE(shown(d, "once_widget"));
            EXPECT_FALSE(shown(d, "duration_spin"));
            EXPECT_TRUE(shown(d, "repeat_widget"));
            const std::array<bool, 5> got = {shown(d, "hourly_spin"), shown(d, "weekly_combo"),
                                             shown(d, "monthly_spin"), shown(d, "remind_time_widget"),
                                             shown(d, "hourly_minute_widget")};
            EXPECT_EQ(got, table[static_cast<size_t>(i)]);
        }
        // Hourly, to one-time and back: the minute row is the one shown again.
        once->setChecked(true);
        EXPECT_TRUE(shown(d, "once_widget"));
        EXPECT_FALSE(shown(d, "repeat_widget"));
        repeat->setChecked(true);
        EXPECT_TRUE(shown(d, "hourly_minute_widget"));
        EXPECT_FALSE(shown(d, "remind_time_widget"));
        field<QComboBox>(d, "hourly_minute_combo")->setCurrentText(QStringLiteral("45"));
        field<QLineEdit>(d, "title_edit")->setText(QStringLiteral("t"));
        accept(d);
    };
    request();
    run_deferred();
    EXPECT_EQ(only_record().value("remind_time", ""), "00:45");
}

TEST_F(TasksReminderDialogTest, EditingPrefillsFromTheRecordAndKeepsIdAndActive)
{
    write_records(QStringLiteral("reminders.json"), Json::parse(R"([
        {"id": 4, "title": "站立", "start_datetime": "2025-03-01 00:45", "duration": 1, "end_date": "2025-03-01",
         "active": false, "reminder_type": "repeat", "repeat_type": "hourly", "repeat_value": null,
         "remind_time": "07:45"},
        {"id": 5, "title": "周报", "start_datetime": "2025-03-01 09:00", "duration": 1, "end_date": "2025-03-01",
         "active": true, "reminder_type": "repeat", "repeat_type": "weekly", "repeat_value": null,
         "repeat_end_date": "2025-06-30", "remind_time": "9"},
        {"id": 6, "title": "复诊", "start_datetime": "2025-05-02 14:20", "duration": 2, "end_date": "2025-05-03",
         "active": true, "reminder_type": "once", "repeat_type": "none", "repeat_value": null,
         "repeat_end_date": null, "remind_time": "14:20"}])"));
    const Json records = reminders_->reminders();

    scripts_[QStringLiteral("编辑提醒")] = [](QDialog& d) {
        EXPECT_TRUE(field<QRadioButton>(d, "repeat_radio")->isChecked());
        EXPECT_EQ(field<QLineEdit>(d, "title_edit")->text(), QStringLiteral("站立"));
        EXPECT_EQ(field<QSpinBox>(d, "hourly_spin")->value(), 1);
        EXPECT_EQ(field<QComboBox>(d, "hourly_minute_combo")->currentText(), QStringLiteral("45"));
        EXPECT_EQ(field<QDateEdit>(d, "start_date_edit")->date(), QDate(2025, 3, 1));
        EXPECT_EQ(field<QDateEdit>(d, "end_date_edit")->date(), QDate(2025, 4, 9)) << "no repeat_end_date";
        // The hourly minute is no time of day: another repeat starts from 08:00.
        EXPECT_EQ(field<QTimeEdit>(d, "remind_time_edit")->time(), QTime(8, 0));
        field<QSpinBox>(d, "hourly_spin")->setValue(3);
        accept(d);
    };
    request(records[0]);
    run_deferred();
    Json r = reminders_->reminders()[0];
    EXPECT_EQ(r["id"], 4);
    EXPECT_EQ(r["active"], false) << "edits keep the active flag";
    EXPECT_EQ(r["repeat_value"], 3);
    EXPECT_EQ(r["start_datetime"], "2025-03-01 00:45");
    EXPECT_EQ(r["repeat_end_date"], "2025-04-09");
    EXPECT_EQ(r["end_date"], "2025-04-09");

    scripts_[QStringLiteral("编辑提醒")] = [](QDialog& d) {
        EXPECT_EQ(field<QComboBox>(d, "weekly_combo")->currentText(), QStringLiteral("周一"));
        EXPECT_EQ(field<QDateEdit>(d, "end_date_edit")->date(), QDate(2025, 6, 30));
        EXPECT_EQ(field<QTimeEdit>(d, "remind_time_edit")->time(), kNow.time()) << "\"9\" is no time";
        // Saved as one-time: the repeat members are cleared.
        field<QRadioButton>(d, "once_radio")->setChecked(true);
        field<QDateEdit>(d, "once_date")->setDate(QDate(2025, 7, 1));
        field<QTimeEdit>(d, "once_time")->setTime(QTime(10, 0));
        field<QSpinBox>(d, "duration_spin")->setValue(5);
        accept(d);
    };
    request(records[1]);
    run_deferred();
    r = reminders_->reminders()[1];
    EXPECT_EQ(r, Json::parse(R"({"id": 5, "title": "周报", "start_datetime": "2025-07-01 10:00", "duration": 5,
        "end_date": "2025-07-05", "active": true, "reminder_type": "once", "repeat_type": "none",
        "repeat_value": null, "repeat_end_date": null, "remind_time": "10:00"})"));

    scripts_[QStringLiteral("编辑提醒")] = [](QDialog& d) {
        EXPECT_TRUE(field<QRadioButton>(d, "once_radio")->isChecked());
        EXPECT_EQ(field<QDateEdit>(d, "once_date")->date(), QDate(2025, 5, 2));
        EXPECT_EQ(field<QTimeEdit>(d, "once_time")->time(), QTime(14, 20));
        EXPECT_EQ(field<QSpinBox>(d, "duration_spin")->value(), 2);
        EXPECT_EQ(field<QTimeEdit>(d, "remind_time_edit")->time(), QTime(14, 20));
        EXPECT_EQ(field<QDateEdit>(d, "start_date_edit")->date(), kNow.date()) << "repeat part keeps defaults";
        d.reject();
    };
    request(records[2]);
    run_deferred();
    EXPECT_EQ(done_, 3);
    EXPECT_EQ(disk(QStringLiteral("reminders.json"))[2], records[2]);
}

TEST_F(TasksReminderDialogTest, EmptyTitleAndCancelStoreNothingAndStillComplete)
{
    scripts_[QStringLiteral("新增提醒")] = [](QDialog& d) {
        field<QLineEdit>(d, "title_edit")->setText(QStringLiteral("   "));
        accept(d);
    };
    request();
    run_deferred();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].title, QStringLiteral("错误"));
    EXPECT_EQ(boxes_[0].text, QStringLiteral("提醒标题不能为空"));
    EXPECT_EQ(opened_.size(), 1) << "the form is not shown again";

    scripts_[QStringLiteral("新增提醒")] = [](QDialog& d) {
        field<QLineEdit>(d, "title_edit")->setText(QStringLiteral("会议"));
        d.reject();
    };
    request();
    run_deferred();
    EXPECT_EQ(done_, 2);
    EXPECT_TRUE(reminders_->reminders().empty());
    EXPECT_TRUE(host_.calls_.isEmpty()) << "nothing saved, nothing refreshed";
}

TEST_F(TasksReminderDialogTest, RequestsWhileClosingOrWithoutQueue)
{
    closing_ = true;
    request();
    EXPECT_TRUE(queue_.pending_keys().isEmpty());
    EXPECT_FALSE(form_->dialog_open());
    closing_ = false;

    // Without a deferral queue the form is built inside the request.
    ReminderDialog direct(&window_, nullptr, {}, *reminders_, host_, [] { return kNow; });
    direct.add_reminder_dialog(std::nullopt, [this] { ++done_; });
    EXPECT_EQ(opened_, QStringList{QStringLiteral("新增提醒")});
    EXPECT_EQ(done_, 1);
    EXPECT_FALSE(direct.dialog_open());
}

TEST_F(TasksReminderDialogTest, UnreadableRecordEndsTheRequestCleanly)
{
    const Json broken = Json::parse(R"({"id": 9, "title": "坏", "start_datetime": "soon", "duration": 1,
        "reminder_type": "once"})");
    request(broken);
    run_deferred(); // the queue logs the failure
    EXPECT_EQ(done_, 1);
    EXPECT_FALSE(form_->dialog_open());
    EXPECT_TRUE(opened_.isEmpty());
    EXPECT_TRUE(window_.findChildren<QDialog*>().isEmpty()) << "no half-built form left behind";
    request(); // the next request works
    EXPECT_TRUE(form_->dialog_open());
}

} // namespace
} // namespace brindle::test
