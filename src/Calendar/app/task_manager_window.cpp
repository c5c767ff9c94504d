#include "Calendar/app/task_manager_window.h"

#include "Calendar/app/data_set_sync.h"
#include "Calendar/app/defer_queue.h"
#include "Calendar/app/manager_tree.h"
#include "Calendar/app/record_list_texts.h"
#include "Calendar/app/task_history_window.h"
#include "Calendar/app/tasks_view_host.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/widgets/dialog_enter_keys.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/core/json_values.h"
#include "Calendar/core/widgets/list_manager_helpers.h"
#include "Calendar/core/safe_slot.h"
#include "Calendar/core/task_manager.h"
#include "Calendar/core/widgets/save_on_accept_dialog.h"
#include "Calendar/core/widgets/zh_dialogs.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace brindle {
namespace {

const QString kTaskManagerDeferKey = QStringLiteral("task_mgr");

bool is_archived(const Json& task)
{
    const auto it = task.find("archived");
    return it != task.end() && it->is_boolean() && it->get<bool>();
}

} // namespace

TaskManagerWindow::TaskManagerWindow(QWidget* window, DeferQueue* queue, TaskManager& tasks, TasksViewHost& host,
                                     TaskDialogEntry add_task_dialog, TaskHistoryWindow& history, DataSetSync& sync)
    : QObject(window), window_(window), queue_(queue), tasks_(tasks), host_(host),
      add_task_dialog_(std::move(add_task_dialog)), history_(history), sync_(sync)
{
}

void TaskManagerWindow::open_task_manager()
{
    if (!queue_) {
        _open_task_manager_now();
        return;
    }
    QPointer<TaskManagerWindow> self(this);
    queue_->_defer(
        0,
        [self] {
            if (self)
                self->_open_task_manager_now();
        },
        kTaskManagerDeferKey);
}

void TaskManagerWindow::_open_task_manager_now()
{
    auto* dialog = new QDialog(window_.data());
    dialog->setWindowTitle(QStringLiteral("任务管理"));
    dialog->resize(1100, 500);
    auto* layout = new QVBoxLayout(dialog);

    auto* tree = new_manager_tree(dialog,
                                  {QStringLiteral("序号"), QStringLiteral("日期"), QStringLiteral("任务名称"),
                                   QStringLiteral("类型"), QStringLiteral("重复规则"), QStringLiteral("提醒时间")},
                                  {80, 150, 400, 100, 150});
    dialog_ = dialog;
    tree_ = tree;
    refresh_tree();
    layout->addWidget(tree);

    auto* row = new QHBoxLayout;
    auto button = [row](const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text));
        row->addWidget(b);
        return b;
    };
    QPushButton* add_btn = button("新增");
    QPushButton* edit_btn = button("编辑");
    QPushButton* del_btn = button("删除");
    QPushButton* hist_btn = button("移入历史");
    QPushButton* view_hist_btn = button("查看历史");
    auto [top_btn, bottom_btn] = _mgr_nav_buttons(tree);
    row->addWidget(top_btn);
    row->addWidget(bottom_btn);
    QPushButton* close_btn = button("关闭");
    QPushButton* up_btn = button("数据上传");
    QPushButton* down_btn = button("数据下载");
    layout->addLayout(row);
    keep_enter_off({del_btn, hist_btn, up_btn, down_btn});

    auto on = [this, dialog](QPushButton* b, const char* name, void (TaskManagerWindow::*action)()) {
        connect(b, &QPushButton::clicked, dialog,
                safe_slot(QStringLiteral("TaskManagerWindow.%1").arg(QLatin1String(name)),
                          [this, action] { (this->*action)(); }));
    };
    on(add_btn, "add_task", &TaskManagerWindow::add_task);
    on(edit_btn, "edit_task", &TaskManagerWindow::edit_task);
    on(del_btn, "del_task", &TaskManagerWindow::del_task);
    on(hist_btn, "archive_selected", &TaskManagerWindow::archive_selected);
    on(view_hist_btn, "view_history", &TaskManagerWindow::view_history);
    on(up_btn, "upload", &TaskManagerWindow::upload);
    on(down_btn, "download", &TaskManagerWindow::download);
    connect(tree, &QTreeWidget::itemDoubleClicked, dialog,
            safe_slot(QStringLiteral("TaskManagerWindow.edit_task_by_item"),
                      [this](QTreeWidgetItem* item, int) { edit_task_by_item(item); }));
    connect(close_btn, &QPushButton::clicked, dialog, &QDialog::accept);
    exec_dialog(dialog);
}

void TaskManagerWindow::refresh_tree()
{
    // A late refresh (a download finishing after the window closed) finds no list.
    if (!tree_)
        return;
    tree_->clear();
    std::vector<Json> shown;
    for (const Json& task : tasks_.tasks()) {
        if (!is_archived(task))
            shown.push_back(task);
    }
    std::stable_sort(shown.begin(), shown.end(),
                     [](const Json& a, const Json& b) { return record_text(a, "date") < record_text(b, "date"); });
    int number = 0;
    for (const Json& task : shown) {
        const QStringList texts = {QString::number(++number), record_text(task, "date"),
                                   record_text(task, "name"), record_kind_text(task, "task_type"),
                                   task_repeat_desc(task),    record_text(task, "remind_time")};
        tree_->addTopLevelItem(new_manager_row(texts, task, {2}));
    }
}

void TaskManagerWindow::refresh_all()
{
    refresh_tree();
    host_.refresh_tasks_and_reminders();
    host_.refresh_calendar();
}

void TaskManagerWindow::add_task()
{
    QPointer<TaskManagerWindow> self(this);
    add_task_dialog_(std::nullopt, std::nullopt, [self] {
        if (self)
            self->refresh_all();
    });
}

void TaskManagerWindow::edit_task()
{
    edit_task_id(tree_ ? row_record_id(tree_->currentItem()) : std::nullopt);
}

void TaskManagerWindow::edit_task_by_item(QTreeWidgetItem* item)
{
    edit_task_id(row_record_id(item));
}

void TaskManagerWindow::edit_task_id(std::optional<long long> id)
{
    if (!id)
        return;
    std::optional<Json> task = find_record(tasks_.tasks(), *id);
    if (!task)
        return;
    QPointer<TaskManagerWindow> self(this);
    add_task_dialog_(std::nullopt, std::move(task), [self] {
        if (self)
            self->refresh_all();
    });
}

void TaskManagerWindow::del_task()
{
    const std::vector<long long> ids = chosen_record_ids(tree_);
    if (ids.empty())
        return;
    const QString question =
        ids.size() == 1 ? QStringLiteral("删除该任务？") : QStringLiteral("删除选中的 %1 个任务？").arg(ids.size());
    if (ZhMessageBox::question(dialog_, QStringLiteral("确认"), question) != QMessageBox::Yes)
        return;
    // One write for the whole selection, however large.
    saved_or_reported(dialog_, [&] { tasks_.delete_tasks(ids); });
    refresh_all();
}

void TaskManagerWindow::archive_selected()
{
    const std::vector<long long> ids = chosen_record_ids(tree_);
    if (ids.empty()) {
        ZhMessageBox::information(dialog_, QStringLiteral("移入历史"), QStringLiteral("请先选中要移入历史的任务。"));
        return;
    }
    const QString first = ids.size() == 1 ? QStringLiteral("将该任务移入历史任务？")
                                          : QStringLiteral("将选中的 %1 个任务移入历史任务？").arg(ids.size());
    const QString question =
        first + QStringLiteral("\n移入后将从日历与今日任务中取消显示（可随时在「查看历史」中恢复）。");
    if (ZhMessageBox::question(dialog_, QStringLiteral("确认"), question) != QMessageBox::Yes)
        return;
    int moved = 0;
    saved_or_reported(dialog_, [&] { moved = tasks_.archive_tasks(ids); });
    refresh_all();
    if (moved > 0)
        host_.show_status_text(QStringLiteral("已移入历史任务：%1 条").arg(moved));
}

void TaskManagerWindow::view_history()
{
    QPointer<TaskManagerWindow> self(this);
    history_._open_task_history_dialog([self] {
        if (self)
            self->refresh_tree();
    });
}

void TaskManagerWindow::upload()
{
    TaskManager* tasks = &tasks_;
    sync_._cloud_sync(QStringLiteral("upload"), QStringLiteral("tasks"), {tasks_file()}, [tasks] { tasks->reload(); });
}

void TaskManagerWindow::download()
{
    QPointer<TaskManagerWindow> self(this);
    TaskManager* tasks = &tasks_;
    sync_._cloud_sync(
        QStringLiteral("download"), QStringLiteral("tasks"), {tasks_file()}, [tasks] { tasks->reload(); },
        [self] {
            if (self)
                self->refresh_tree();
        });
}

} // namespace brindle

#include "moc_task_manager_window.cpp"
