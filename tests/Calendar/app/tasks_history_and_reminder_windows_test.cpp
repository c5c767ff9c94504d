// The task history window (archive-time order, restore, delete for good) and
// the reminder manager window (list texts, delete by id, the reminder form
// hand-off, the today-panel switch, the cloud seam).
#include "Calendar/app/reminder_dialog.h"
#include "Calendar/app/reminder_manager_window.h"
#include "Calendar/app/task_history_window.h"
#include "tasks_fixture.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

namespace brindle::test {
namespace {

const char* kArchived = R"([
  {"id": 1, "name": "活动", "date": "2025-03-03", "task_type": "once"},
  {"id": 2, "name": "晚归档", "date": "2025-01-01", "task_type": "repeat", "repeat_type": "weekly",
   "repeat_value": 9, "archived": true, "archived_at": "2025-03-02 09:00:00"},
  {"id": 3, "name": "早归档", "date": "2025-02-01", "task_type": "repeat", "repeat_type": "daily",
   "repeat_value": 1, "remind_time": "08:00", "archived": true, "archived_at": "2025-03-01 10:00:00"},
  {"id": 4, "name": "同时A", "date": "2025-02-02", "task_type": "once", "archived": true,
   "archived_at": "2025-03-02 09:00:00"},
  {"id": 5, "name": "无时间", "date": "2025-02-15", "task_type": "once", "archived": true},
  {"id": 6, "name": "全无", "task_type": "once", "archived": true}
])";

class TasksHistoryWindowTest : public TasksFixture {
protected:
    std::unique_ptr<TaskHistoryWindow> history_;
    int caller_runs_ = 0;

    void SetUp() override
    {
        TasksFixture::SetUp();
        write_records(QStringLiteral("tasks.json"), Json::parse(kArchived));
        history_ = std::make_unique<TaskHistoryWindow>(&window_, &queue_, *tasks_, host_);
    }
    void TearDown() override
    {
        history_.reset();
        TasksFixture::TearDown();
    }
    void with_window(std::function<void(QDialog&, QTreeWidget*)> body, std::function<void()> caller = {})
    {
        scripts_[QStringLiteral("移入历史")] = [body](QDialog& d) { body(d, tree_of(d)); };
        history_->_open_task_history_dialog(caller ? caller : [this] { ++caller_runs_; });
        run_deferred();
    }
};

TEST_F(TasksHistoryWindowTest, ListsArchivedTasksOldestFirst)
{
    with_window([](QDialog& d, QTreeWidget* tree) {
        EXPECT_EQ(d.size(), QSize(980, 460));
        EXPECT_EQ(column(tree, 2), QStringList({"全无", "无时间", "早归档", "晚归档", "同时A"}));
        EXPECT_EQ(row(tree, 2),
                  QStringList({"3", "2025-02-01", "早归档", "重复", "每1天", "08:00", "2025-03-01 10:00:00"}));
        EXPECT_EQ(row(tree, 3)[4], QStringLiteral("每周")) << "9 names no weekday";
        EXPECT_EQ(row(tree, 0), QStringList({"1", "", "全无", "一次", "", "", ""}));
    });
    EXPECT_FALSE(history_->window_open());
}

TEST_F(TasksHistoryWindowTest, EveryColumnIsInsideTheWindowAtItsSize)
{
    with_window([](QDialog& d, QTreeWidget* tree) {
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        const int last = tree->columnCount() - 1;
        ASSERT_EQ(tree->headerItem()->text(last), QStringLiteral("归档时间"));
        const QHeaderView* header = tree->header();
        EXPECT_LE(header->sectionViewportPosition(last) + header->sectionSize(last), tree->viewport()->width());
        EXPECT_GE(header->sectionSize(last), 150);
        for (int col : {0, 1, 3, 4, 5})
            EXPECT_EQ(header->sectionSize(col), QList<int>({70, 120, 320, 80, 130, 100})[col]) << col;
        d.reject();
    });
}

TEST_F(TasksHistoryWindowTest, RestoreAndPermanentDeleteActOnTheChosenRows)
{
    with_window([this](QDialog& d, QTreeWidget* tree) {
        tree->clearSelection();
        click(d, QStringLiteral("恢复"));
        click(d, QStringLiteral("彻底删除"));

        select_rows(tree, {"早归档", "同时A"}, 2);
        click(d, QStringLiteral("恢复"));
        EXPECT_EQ(column(tree, 2), QStringList({"全无", "无时间", "晚归档"}));
        EXPECT_EQ(caller_runs_, 1);
        EXPECT_EQ(host_.calls_, QStringList({"panel", "calendar"}));

        select_rows(tree, {"全无", "无时间", "晚归档"}, 2);
        click(d, QStringLiteral("彻底删除")); // No
        answers_ = {QMessageBox::Yes};
        click(d, QStringLiteral("彻底删除"));
        EXPECT_EQ(tree->topLevelItemCount(), 0);
    });
    ASSERT_EQ(boxes_.size(), 4u);
    EXPECT_EQ(boxes_[0].text, QStringLiteral("请先选中要恢复的任务。"));
    EXPECT_EQ(boxes_[1].text, QStringLiteral("请先选中要彻底删除的任务。"));
    EXPECT_EQ(boxes_[2].title, QStringLiteral("确认"));
    EXPECT_EQ(boxes_[3].text, QStringLiteral("彻底删除选中的 3 个历史任务？此操作不可恢复。"));
    EXPECT_EQ(host_.calls_, QStringList({"panel", "calendar"})) << "a delete for good refreshes nothing else";
    EXPECT_EQ(disk_names(QStringLiteral("tasks.json"), "name"), QStringList({"活动", "早归档", "同时A"}));
    EXPECT_FALSE(disk(QStringLiteral("tasks.json"))[1].contains("archived_at"));
}

TEST_F(TasksHistoryWindowTest, CurrentRowFallbackAndAFailingCallerIsIgnored)
{
    with_window(
        [this](QDialog& d, QTreeWidget* tree) {
            tree->clearSelection();
            tree->setCurrentItem(tree->topLevelItem(1), 0, QItemSelectionModel::NoUpdate);
            answers_ = {QMessageBox::Yes};
            click(d, QStringLiteral("彻底删除"));
            tree->setCurrentItem(tree->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
            click(d, QStringLiteral("恢复"));
        },
        [] { throw std::runtime_error("caller gone"); });
    EXPECT_EQ(boxes_[0].text, QStringLiteral("彻底删除该历史任务？此操作不可恢复。"));
    EXPECT_EQ(host_.calls_, QStringList({"panel", "calendar"}));
    const Json on_disk = disk(QStringLiteral("tasks.json"));
    EXPECT_EQ(disk_names(QStringLiteral("tasks.json"), "name"),
              QStringList({"活动", "晚归档", "早归档", "同时A", "全无"}));
    EXPECT_FALSE(on_disk[4].contains("archived")) << "全无 restored";
}

const char* kReminders = R"([
  {"id": 3, "title": "喝水", "start_datetime": "2025-03-10 09:30", "duration": 3, "end_date": "2025-03-12",
   "active": true, "reminder_type": "once", "repeat_type": "none", "repeat_value": null,
   "repeat_end_date": null, "remind_time": "09:30"},
  {"id": 7, "title": "站立", "start_datetime": "2025-03-10 00:15", "duration": 1, "end_date": "2025-03-10",
   "active": true, "reminder_type": "repeat", "repeat_type": "hourly", "repeat_value": 3,
   "repeat_end_date": "2025-04-09", "remind_time": "00:15"},
  {"id": 8, "title": "周报", "start_datetime": "2025-03-01", "duration": 1, "end_date": "2025-03-01",
   "active": false, "reminder_type": "repeat", "repeat_type": "weekly", "repeat_value": 6},
  {"id": 9, "title": "房贷", "start_datetime": "2025-03-01 09:00", "duration": 1, "end_date": "2025-03-01",
   "active": true, "reminder_type": "repeat", "repeat_type": "monthly_by_date", "repeat_value": 31,
   "repeat_end_date": "2025-12-31", "remind_time": "09:00"}
])";

class TasksReminderManagerWindowTest : public TasksFixture {
protected:
    std::unique_ptr<ReminderDialog> form_;
    std::unique_ptr<ReminderManagerWindow> manager_;

    void SetUp() override
    {
        TasksFixture::SetUp();
        write_records(QStringLiteral("reminders.json"), Json::parse(kReminders));
        form_ = std::make_unique<ReminderDialog>(
            &window_, &queue_, [this] { return closing_; }, *reminders_, host_,
            [] { return QDateTime(QDate(2025, 3, 10), QTime(8, 0)); });
        manager_ =
            std::make_unique<ReminderManagerWindow>(&window_, &queue_, *reminders_, *config_, host_, *form_, sync_);
    }
    void TearDown() override
    {
        manager_.reset();
        form_.reset();
        TasksFixture::TearDown();
    }
    void with_window(std::function<void(QDialog&, QTreeWidget*)> body)
    {
        scripts_[QStringLiteral("提醒管理")] = [body](QDialog& d) { body(d, tree_of(d)); };
        manager_->open_reminder_manager();
        manager_->open_reminder_manager();
        EXPECT_EQ(queue_.pending_keys(), QStringList{QStringLiteral("rem_mgr")});
        run_deferred();
    }
    QStringList titles_on_disk() const { return disk_names(QStringLiteral("reminders.json"), "title"); }
};

TEST_F(TasksReminderManagerWindowTest, ListsEveryReminderInFileOrder)
{
    with_window([](QDialog& d, QTreeWidget* tree) {
        EXPECT_EQ(d.size(), QSize(1200, 500));
        EXPECT_EQ(row(tree, 0), QStringList({"1", "喝水", "一次", "", "2025-03-10", "", "09:30"}));
        EXPECT_EQ(row(tree, 1),
                  QStringList({"2", "站立", "重复", "每3小时", "2025-03-10", "2025-04-09", "每小时15分"}));
        EXPECT_EQ(row(tree, 2), QStringList({"3", "周报", "重复", "每周周日", "2025-03-01", "2025-03-01", "08:00"}));
        EXPECT_EQ(row(tree, 3), QStringList({"4", "房贷", "重复", "每月31日", "2025-03-01", "2025-12-31", "09:00"}));
        EXPECT_EQ(tree->topLevelItem(3)->data(0, Qt::UserRole).toLongLong(), 9);
        EXPECT_TRUE(d.findChild<QCheckBox*>()->isChecked());
    });
    EXPECT_EQ(opened_, QStringList{QStringLiteral("提醒管理")});
}

TEST_F(TasksReminderManagerWindowTest, DeletesExactlyTheChosenRecordsAlsoAfterTheListChanged)
{
    with_window([this](QDialog& d, QTreeWidget* tree) {
        select_rows(tree, {"喝水", "周报", "房贷"}, 1);
        click(d, QStringLiteral("删除")); // No
        EXPECT_EQ(titles_on_disk(), QStringList({"喝水", "站立", "周报", "房贷"}));

        // The store changes underneath the shown rows before the delete runs.
        reminders_->delete_reminder(7);
        reminders_->add_reminder(QStringLiteral("新的"), QStringLiteral("2025-03-11 10:00"), 1);
        answers_ = {QMessageBox::Yes};
        click(d, QStringLiteral("删除"));
        EXPECT_EQ(column(tree, 1), QStringList{QStringLiteral("新的")});

        tree->clearSelection();
        tree->setCurrentItem(tree->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
        answers_ = {QMessageBox::Yes};
        click(d, QStringLiteral("删除"));
    });
    ASSERT_EQ(boxes_.size(), 3u);
    EXPECT_EQ(boxes_[0].text, QStringLiteral("删除选中的 3 个提醒？"));
    EXPECT_EQ(boxes_[2].text, QStringLiteral("删除该提醒？"));
    EXPECT_TRUE(titles_on_disk().isEmpty());
    EXPECT_EQ(host_.calls_, QStringList({"panel", "panel"})) << "the grid shows no reminders";
}

TEST_F(TasksReminderManagerWindowTest, AddAndEditRunTheReminderFormAboveTheWindow)
{
    with_window([this](QDialog& d, QTreeWidget* tree) {
        scripts_[QStringLiteral("新增提醒")] = [](QDialog& f) {
            f.findChild<QLineEdit*>(QStringLiteral("title_edit"))->setText(QStringLiteral("散步"));
            f.accept();
        };
        click(d, QStringLiteral("新增"));
        run_deferred(); // the queue builds the form inside this window's modal run
        EXPECT_EQ(column(tree, 1).last(), QStringLiteral("散步"));

        scripts_[QStringLiteral("编辑提醒")] = [](QDialog& f) {
            auto* title = f.findChild<QLineEdit*>(QStringLiteral("title_edit"));
            title->setText(title->text() + QStringLiteral("!"));
            f.accept();
        };
        select_rows(tree, {"喝水", "站立"}, 1);
        tree->setCurrentItem(tree->topLevelItem(1), 0, QItemSelectionModel::NoUpdate);
        click(d, QStringLiteral("编辑"));
        run_deferred();
        emit tree->itemDoubleClicked(tree->topLevelItem(3), 2);
        run_deferred();
        EXPECT_EQ(column(tree, 1), QStringList({"喝水", "站立!", "周报", "房贷!", "散步"}));
    });
    EXPECT_EQ(titles_on_disk(), QStringList({"喝水", "站立!", "周报", "房贷!", "散步"}));
    EXPECT_EQ(disk(QStringLiteral("reminders.json"))[4]["id"], 10);
}

TEST_F(TasksReminderManagerWindowTest, TheSwitchDrivesTheTodayPanelsRemindersBlock)
{
    bool block_shown = true;
    host_.on_panel_refresh_ = [&] { block_shown = config_->get("show_reminders_in_right", true).get<bool>(); };
    with_window([](QDialog& d, QTreeWidget*) { d.findChild<QCheckBox*>()->setChecked(false); });
    EXPECT_FALSE(block_shown);
    EXPECT_EQ(host_.calls_, QStringList({"panel", "calendar"}));
    EXPECT_EQ(disk(QStringLiteral("config.json"))["show_reminders_in_right"], false);

    host_.calls_.clear();
    with_window([](QDialog& d, QTreeWidget*) {
        auto* box = d.findChild<QCheckBox*>();
        EXPECT_FALSE(box->isChecked()) << "the next opening shows the stored state";
        box->setChecked(true);
    });
    EXPECT_TRUE(block_shown);
    EXPECT_EQ(host_.calls_, QStringList({"panel", "calendar"})) << "opening itself runs no handler";
    EXPECT_EQ(disk(QStringLiteral("config.json"))["show_reminders_in_right"], true);
}

TEST_F(TasksReminderManagerWindowTest, CloudButtonsHandTheRemindersDataSetToTheSeam)
{
    QStringList modes;
    sync_.set_backend([&](const QString& mode, const QString& module, const QStringList& files,
                          std::function<void()> reload_fn, std::function<void()> refresh_ui) {
        modes << mode;
        EXPECT_EQ(module, QStringLiteral("reminders"));
        EXPECT_EQ(files, QStringList{data_.file(QStringLiteral("reminders.json"))});
        if (mode == QStringLiteral("download")) {
            write_bytes(files[0], R"([{"id": 1, "title": "云端", "start_datetime": "2025-05-05 08:00",
                "reminder_type": "once", "repeat_type": "none"}])");
            reload_fn();
            refresh_ui();
        }
    });
    with_window([](QDialog& d, QTreeWidget* tree) {
        click(d, QStringLiteral("数据上传"));
        click(d, QStringLiteral("数据下载"));
        EXPECT_EQ(column(tree, 1), QStringList{QStringLiteral("云端")});
    });
    EXPECT_EQ(modes, QStringList({"upload", "download"}));
}

} // namespace
} // namespace brindle::test
