// The task manager window: its list (date order, no archived tasks, rule
// texts), deleting and archiving the chosen rows by record id, the task
// dialog and history hand-offs, and the cloud seam of the tasks data set.
#include "Calendar/app/task_history_window.h"
#include "Calendar/app/task_manager_window.h"
#include "tasks_fixture.h"

#include "Calendar/core/atomic_file.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QTest>

#include <atomic>

namespace brindle::test {
namespace {

const char* kTasks = R"([
  {"id": 1, "name": "交房租", "date": "2025-03-05", "task_type": "once", "repeat_type": "none",
   "repeat_value": null, "end_date": null, "remind_time": "09:00"},
  {"id": 2, "name": "晨跑", "date": "2025-03-01", "task_type": "repeat", "repeat_type": "daily",
   "repeat_value": 1, "end_date": "2025-12-31", "remind_time": "06:30"},
  {"id": 3, "name": "旧事", "date": "2025-01-01", "task_type": "once", "archived": true,
   "archived_at": "2025-02-01 10:00:00"},
  {"id": 4, "name": "周会", "date": "2025-03-05", "task_type": "repeat", "repeat_type": "weekly",
   "repeat_value": 6, "end_date": null},
  {"id": 5, "name": "还信用卡", "date": "2025-02-20", "task_type": "repeat", "repeat_type": "monthly_by_date",
   "repeat_value": 31, "end_date": null, "remind_time": "10:00"},
  {"id": 6, "name": "怪规则", "date": "2025-04-01", "task_type": "repeat", "repeat_type": "yearly",
   "repeat_value": 1, "remind_time": "11:00"}
])";

class TasksTaskManagerWindowTest : public TasksFixture {
protected:
    struct DialogCall {
        bool has_task = false;
        long long id = 0;
    };
    std::vector<DialogCall> dialog_calls_;
    // What the stand-in task dialog does with a request before calling on_done.
    std::function<void(const std::optional<Json>&)> task_dialog_effect_;
    std::unique_ptr<TaskHistoryWindow> history_;
    std::unique_ptr<TaskManagerWindow> manager_;

    void SetUp() override
    {
        TasksFixture::SetUp();
        write_records(QStringLiteral("tasks.json"), Json::parse(kTasks));
        history_ = std::make_unique<TaskHistoryWindow>(&window_, &queue_, *tasks_, host_);
        auto entry = [this](const std::optional<QString>& date, const std::optional<Json>& task,
                            std::function<void()> on_done) {
            EXPECT_FALSE(date.has_value());
            dialog_calls_.push_back({task.has_value(), task ? task->value("id", 0LL) : 0});
            if (task_dialog_effect_)
                task_dialog_effect_(task);
            on_done();
        };
        manager_ = std::make_unique<TaskManagerWindow>(&window_, &queue_, *tasks_, host_, entry, *history_, sync_);
    }
    void TearDown() override
    {
        manager_.reset();
        history_.reset();
        TasksFixture::TearDown();
    }
    // Opens the window through its entry and runs `body` inside it.
    void with_window(std::function<void(QDialog&, QTreeWidget*)> body)
    {
        scripts_[QStringLiteral("任务管理")] = [body](QDialog& d) { body(d, tree_of(d)); };
        manager_->open_task_manager();
        run_deferred();
    }
    QStringList tasks_on_disk() const { return disk_names(QStringLiteral("tasks.json"), "name"); }
};

TEST_F(TasksTaskManagerWindowTest, ListsActiveTasksByDateWithTheirRules)
{
    manager_->open_task_manager();
    manager_->open_task_manager(); // a second request replaces the first
    EXPECT_EQ(queue_.pending_keys(), QStringList{QStringLiteral("task_mgr")});
    EXPECT_TRUE(opened_.isEmpty());
    scripts_[QStringLiteral("任务管理")] = [](QDialog& d) {
        EXPECT_EQ(d.size(), QSize(1100, 500));
        QTreeWidget* tree = tree_of(d);
        EXPECT_EQ(tree->header()->sectionResizeMode(2), QHeaderView::Fixed);
        EXPECT_EQ(tree->columnWidth(2), 400);
        EXPECT_EQ(row(tree, 0), QStringList({"1", "2025-02-20", "还信用卡", "重复", "每月31日", "10:00"}));
        EXPECT_EQ(row(tree, 1), QStringList({"2", "2025-03-01", "晨跑", "重复", "每1天", "06:30"}));
        EXPECT_EQ(row(tree, 2), QStringList({"3", "2025-03-05", "交房租", "一次", "", "09:00"}));
        EXPECT_EQ(row(tree, 3), QStringList({"4", "2025-03-05", "周会", "重复", "每周周日", ""}));
        EXPECT_EQ(row(tree, 4), QStringList({"5", "2025-04-01", "怪规则", "重复", "", "11:00"}));
        EXPECT_EQ(tree->topLevelItemCount(), 5) << "archived tasks are not listed";
        EXPECT_EQ(tree->topLevelItem(2)->data(0, Qt::UserRole).toLongLong(), 1);
    };
    run_deferred();
    EXPECT_EQ(opened_, QStringList{QStringLiteral("任务管理")});
}

TEST_F(TasksTaskManagerWindowTest, DeletesExactlyTheChosenRecordsAfterAConfirmation)
{
    const QByteArray before = read_bytes(data_.file(QStringLiteral("tasks.json")));
    with_window([this, &before](QDialog& d, QTreeWidget* tree) {
        select_rows(tree, {"晨跑", "周会", "怪规则"}, 2);
        click(d, QStringLiteral("删除")); // answered No
        EXPECT_EQ(read_bytes(data_.file(QStringLiteral("tasks.json"))), before);

        answers_ = {QMessageBox::Yes};
        click(d, QStringLiteral("删除"));
        EXPECT_EQ(column(tree, 2), QStringList({"还信用卡", "交房租"}));

        // Nothing selected: the current row is the one deleted, with the singular question.
        tree->clearSelection();
        tree->setCurrentItem(tree->topLevelItem(1), 0, QItemSelectionModel::NoUpdate);
        answers_ = {QMessageBox::Yes};
        click(d, QStringLiteral("删除"));
    });
    ASSERT_EQ(boxes_.size(), 3u);
    EXPECT_EQ(boxes_[0].title, QStringLiteral("确认"));
    EXPECT_EQ(boxes_[0].text, QStringLiteral("删除选中的 3 个任务？"));
    EXPECT_EQ(boxes_[2].text, QStringLiteral("删除该任务？"));
    EXPECT_EQ(tasks_on_disk(), QStringList({"旧事", "还信用卡"}));
    EXPECT_EQ(host_.calls_, QStringList({"panel", "calendar", "panel", "calendar"}));
}

TEST_F(TasksTaskManagerWindowTest, DeleteActsByIdAfterTheListChangedUnderneath)
{
    with_window([this](QDialog& d, QTreeWidget* tree) {
        select_rows(tree, {"交房租", "还信用卡"}, 2);
        // The store changes while the list still shows the old rows: a task
        // is removed and one is added ahead of the chosen ones.
        tasks_->delete_task(2);
        tasks_->add_task(QStringLiteral("新来的"), QStringLiteral("2025-01-01"));
        answers_ = {QMessageBox::Yes};
        click(d, QStringLiteral("删除"));
        EXPECT_EQ(column(tree, 2), QStringList({"新来的", "周会", "怪规则"}));
    });
    EXPECT_EQ(boxes_.back().text, QStringLiteral("删除选中的 2 个任务？"));
    EXPECT_EQ(tasks_on_disk(), QStringList({"旧事", "周会", "怪规则", "新来的"}));
}

// Ctrl+A and 删除 over two thousand tasks: the whole selection goes in one
// write of tasks.json, not one write per task.
TEST_F(TasksTaskManagerWindowTest, DeletingTwoThousandTasksWritesTheFileOnce)
{
    Json many = Json::array();
    for (int id = 1; id <= 2000; ++id)
        many.push_back({{"id", id}, {"name", "任务"}, {"date", "2025-03-05"}, {"task_type", "once"}});
    write_records(QStringLiteral("tasks.json"), many);
    std::atomic<int> writes{0};
    with_window([&](QDialog& d, QTreeWidget* tree) {
        ASSERT_EQ(tree->topLevelItemCount(), 2000);
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_A, Qt::ControlModifier);
        _set_atomic_write_fault([&](AtomicWriteStep step) {
            if (step == AtomicWriteStep::create)
                ++writes;
            return 0;
        });
        answers_ = {QMessageBox::Yes};
        click(d, QStringLiteral("删除"));
        EXPECT_EQ(tree->topLevelItemCount(), 0);
    });
    EXPECT_TRUE(tasks_on_disk().isEmpty());
    _set_atomic_write_fault({});
    EXPECT_EQ(writes, 1);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, QStringLiteral("删除选中的 2000 个任务？"));
}

TEST_F(TasksTaskManagerWindowTest, ArchiveMovesTasksIntoTheHistoryAndRestoreBringsThemBack)
{
    with_window([this](QDialog& d, QTreeWidget* tree) {
        tree->clearSelection();
        click(d, QStringLiteral("移入历史")); // nothing chosen

        select_rows(tree, {"交房租", "晨跑"}, 2);
        answers_ = {QMessageBox::Yes};
        click(d, QStringLiteral("移入历史"));
        EXPECT_EQ(column(tree, 2), QStringList({"还信用卡", "周会", "怪规则"}));
        EXPECT_TRUE(tasks_->get_tasks_by_date(QStringLiteral("2025-03-05")).empty()) << "what grid and panel read";

        // The history window opens above this one; a restore there is back here at once.
        scripts_[QStringLiteral("移入历史")] = [this, tree](QDialog& h) {
            QTreeWidget* list = tree_of(h);
            EXPECT_EQ(column(list, 2), QStringList({"旧事", "交房租", "晨跑"}));
            select_rows(list, {"交房租"}, 2);
            click(h, QStringLiteral("恢复"));
            EXPECT_EQ(column(tree, 2), QStringList({"还信用卡", "交房租", "周会", "怪规则"}));
        };
        click(d, QStringLiteral("查看历史"));
        click(d, QStringLiteral("查看历史"));
        EXPECT_EQ(queue_.pending_keys(), QStringList{QStringLiteral("task_hist")});
        run_deferred();
    });
    ASSERT_GE(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0].title, QStringLiteral("移入历史"));
    EXPECT_EQ(boxes_[0].text, QStringLiteral("请先选中要移入历史的任务。"));
    EXPECT_EQ(boxes_[1].text,
              QStringLiteral("将选中的 2 个任务移入历史任务？\n"
                             "移入后将从日历与今日任务中取消显示（可随时在「查看历史」中恢复）。"));
    EXPECT_EQ(host_.status_, QStringLiteral("已移入历史任务：2 条"));
    EXPECT_EQ(opened_.count(QStringLiteral("移入历史")), 1);

    const Json on_disk = disk(QStringLiteral("tasks.json"));
    EXPECT_EQ(on_disk[0]["name"], "交房租");
    EXPECT_FALSE(on_disk[0].contains("archived")) << "restored";
    EXPECT_EQ(on_disk[1]["archived"], true);
    EXPECT_TRUE(on_disk[1].contains("archived_at"));
    ASSERT_EQ(tasks_->get_tasks_by_date(QStringLiteral("2025-03-05")).size(), 1u);
    EXPECT_EQ(tasks_->get_tasks_by_date(QStringLiteral("2025-03-05"))[0]["name"], "交房租");
}

TEST_F(TasksTaskManagerWindowTest, AddAndEditGoThroughTheTaskDialogAndRefresh)
{
    task_dialog_effect_ = [this](const std::optional<Json>& task) {
        if (!task)
            tasks_->add_task(QStringLiteral("体检"), QStringLiteral("2025-03-02"));
        else
            tasks_->update_task(task->at("id").get<long long>(), Json{{"name", "改过的"}});
    };
    with_window([this](QDialog& d, QTreeWidget* tree) {
        click(d, QStringLiteral("新增"));
        EXPECT_EQ(column(tree, 2).indexOf(QStringLiteral("体检")), 2) << "placed by its date";

        // Several rows selected: 编辑 takes the current row only.
        select_rows(tree, {"还信用卡", "周会"}, 2);
        tree->setCurrentItem(tree->topLevelItem(4), 0, QItemSelectionModel::NoUpdate);
        click(d, QStringLiteral("编辑"));
        // A double click edits that row whatever the current row is.
        emit tree->itemDoubleClicked(tree->topLevelItem(0), 1);
        EXPECT_EQ(column(tree, 2).count(QStringLiteral("改过的")), 2);
    });
    ASSERT_EQ(dialog_calls_.size(), 3u);
    EXPECT_FALSE(dialog_calls_[0].has_task);
    EXPECT_EQ(dialog_calls_[1].id, 4);
    EXPECT_EQ(dialog_calls_[2].id, 5);
    EXPECT_EQ(tasks_on_disk(), QStringList({"交房租", "晨跑", "旧事", "改过的", "改过的", "怪规则", "体检"}));
    EXPECT_EQ(host_.calls_.count(QStringLiteral("calendar")), 3);
}

// Enter on the list presses none of the window's buttons (新增 would open
// the task dialog, 删除 ask to delete).
TEST_F(TasksTaskManagerWindowTest, EnterOnTheListPressesNoButton)
{
    with_window([](QDialog& d, QTreeWidget* tree) {
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        tree->setFocus();
        tree->setCurrentItem(tree->topLevelItem(1));
        QTest::keyClick(tree, Qt::Key_Return);
        QTest::keyClick(tree, Qt::Key_Enter, Qt::KeypadModifier);
        QCoreApplication::processEvents();
        EXPECT_TRUE(d.isVisible());
    });
    EXPECT_TRUE(dialog_calls_.empty());
    EXPECT_EQ(tasks_on_disk().size(), 6);
}

// Enter with the focus on a button that deletes, archives or transfers does
// nothing; the space bar still presses it.
TEST_F(TasksTaskManagerWindowTest, EnterNeverPressesARemovingOrSendingButton)
{
    struct Case {
        const char* button;
        Qt::Key key;
        bool acts;
    };
    const Case cases[] = {
        {"删除", Qt::Key_Return, false},     {"删除", Qt::Key_Enter, false},      {"移入历史", Qt::Key_Return, false},
        {"数据上传", Qt::Key_Return, false}, {"数据下载", Qt::Key_Return, false}, {"删除", Qt::Key_Space, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + std::to_string(c.key));
        boxes_.clear();
        bool open_after = false;
        with_window([&](QDialog& d, QTreeWidget* tree) {
            d.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
            tree->setCurrentItem(tree->topLevelItem(1));
            QPushButton* target = button(d, QString::fromUtf8(c.button));
            ASSERT_NE(target, nullptr);
            target->setFocus();
            QTest::keyClick(target, c.key, c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            open_after = d.isVisible();
        });
        EXPECT_EQ(!boxes_.empty(), c.acts);
        EXPECT_TRUE(open_after);
        EXPECT_TRUE(dialog_calls_.empty());
    }
    EXPECT_EQ(tasks_on_disk().size(), 6);
}

TEST_F(TasksTaskManagerWindowTest, CloudButtonsGoThroughTheSeam)
{
    with_window([](QDialog& d, QTreeWidget*) { click(d, QStringLiteral("数据上传")); });
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].title, QStringLiteral("提示"));
    EXPECT_EQ(boxes_[0].text, QStringLiteral("云端模块未加载（brindle_cloud 缺失）。"));

    struct Call {
        QString mode, module;
        QStringList files;
        bool refresh_ui;
    };
    std::vector<Call> calls;
    sync_.set_backend([&](const QString& mode, const QString& module, const QStringList& files,
                          std::function<void()> reload_fn, std::function<void()> refresh_ui) {
        calls.push_back({mode, module, files, static_cast<bool>(refresh_ui)});
        if (mode == QStringLiteral("download")) {
            // The transfer replaced tasks.json.
            write_bytes(data_.file(QStringLiteral("tasks.json")),
                        R"([{"id": 1, "name": "云端的", "date": "2025-05-05", "task_type": "once"}])");
            reload_fn();
            refresh_ui();
        }
    });
    with_window([&](QDialog& d, QTreeWidget* tree) {
        click(d, QStringLiteral("数据上传"));
        click(d, QStringLiteral("数据下载"));
        EXPECT_EQ(column(tree, 2), QStringList{QStringLiteral("云端的")});
    });
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].mode, QStringLiteral("upload"));
    EXPECT_EQ(calls[0].module, QStringLiteral("tasks"));
    EXPECT_EQ(calls[0].files, QStringList{data_.file(QStringLiteral("tasks.json"))});
    EXPECT_FALSE(calls[0].refresh_ui);
    EXPECT_EQ(calls[1].mode, QStringLiteral("download"));
    EXPECT_TRUE(calls[1].refresh_ui);
    EXPECT_EQ(tasks_->tasks().size(), 1u);
}

TEST_F(TasksTaskManagerWindowTest, ALateRefreshAfterTheWindowClosedIsHarmless)
{
    std::function<void()> late_refresh;
    sync_.set_backend([&](const QString&, const QString&, const QStringList&, std::function<void()>,
                          std::function<void()> refresh_ui) { late_refresh = refresh_ui; });
    with_window([](QDialog& d, QTreeWidget*) { click(d, QStringLiteral("数据下载")); });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(late_refresh);
    EXPECT_EQ(manager_->tree(), nullptr);
    late_refresh();
}

} // namespace
} // namespace brindle::test
