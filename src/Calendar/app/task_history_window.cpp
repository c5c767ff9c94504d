#include "Calendar/app/task_history_window.h"

#include "Calendar/app/defer_queue.h"
#include "Calendar/app/manager_tree.h"
#include "Calendar/app/record_list_texts.h"
#include "Calendar/app/tasks_view_host.h"
#include "Calendar/core/widgets/dialog_enter_keys.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/core/widgets/list_manager_helpers.h"
#include "Calendar/core/safe_slot.h"
#include "Calendar/core/task_manager.h"
#include "Calendar/core/widgets/save_on_accept_dialog.h"
#include "Calendar/core/widgets/zh_dialogs.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace brindle {
namespace {

const QString kTaskHistoryDeferKey = QStringLiteral("task_hist");
const QString kTitle = QStringLiteral("移入历史");

// Archive time, else date, else nothing: the text forms sort by time.
QString history_sort_key(const Json& task)
{
    const QString archived_at = record_text(task, "archived_at");
    return archived_at.isEmpty() ? record_text(task, "date") : archived_at;
}

} // namespace

TaskHistoryWindow::TaskHistoryWindow(QWidget* window, DeferQueue* queue, TaskManager& tasks, TasksViewHost& host)
    : QObject(window), window_(window), queue_(queue), tasks_(tasks), host_(host)
{
}

void TaskHistoryWindow::_open_task_history_dialog(std::function<void()> refresh_caller)
{
    if (task_hist_open_)
        return;
    task_hist_open_ = true;
    if (!queue_) {
        _open_task_history_now(refresh_caller);
        return;
    }
    QPointer<TaskHistoryWindow> self(this);
    queue_->_defer(
        0,
        [self, refresh_caller] {
            if (self)
                self->_open_task_history_now(refresh_caller);
        },
        kTaskHistoryDeferKey);
    if (!queue_->contains(kTaskHistoryDeferKey))
        _open_task_history_now(refresh_caller);
}

void TaskHistoryWindow::_open_task_history_now(const std::function<void()>& refresh_caller)
{
    try {
        _build_task_history_dialog(refresh_caller);
    } catch (...) {
        task_hist_open_ = false;
        throw;
    }
    task_hist_open_ = false;
}

void TaskHistoryWindow::_build_task_history_dialog(const std::function<void()>& refresh_caller)
{
    auto* dlg = new QDialog(window_.data());
    dlg->setWindowTitle(kTitle);
    dlg->resize(980, 460);
    auto* layout = new QVBoxLayout(dlg);
    layout->addWidget(
        new QLabel(QStringLiteral("历史任务：已从日历与今日任务中取消显示。可「恢复」回正常任务，或「彻底删除」。")));

    auto* tree = new_manager_tree(dlg,
                                  {QStringLiteral("序号"), QStringLiteral("日期"), QStringLiteral("任务名称"),
                                   QStringLiteral("类型"), QStringLiteral("重复规则"), QStringLiteral("提醒时间"),
                                   QStringLiteral("归档时间")},
                                  {70, 120, 320, 80, 130, 100, 150});
    // The name column gives way, so the archive time at the right stays whole
    // inside the window.
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    dlg_ = dlg;
    tree_ = tree;
    refresh_caller_ = refresh_caller;
    reload();
    layout->addWidget(tree);

    auto* row = new QHBoxLayout;
    auto* restore_btn = new QPushButton(QStringLiteral("恢复"));
    auto* del_btn = new QPushButton(QStringLiteral("彻底删除"));
    auto [top_btn, bottom_btn] = _mgr_nav_buttons(tree);
    auto* close_btn = new QPushButton(QStringLiteral("关闭"));
    for (QPushButton* button : {restore_btn, del_btn, top_btn, bottom_btn, close_btn})
        row->addWidget(button);
    layout->addLayout(row);
    keep_enter_off({del_btn});

    connect(restore_btn, &QPushButton::clicked, dlg,
            safe_slot(QStringLiteral("TaskHistoryWindow.do_restore"), [this] { do_restore(); }));
    connect(del_btn, &QPushButton::clicked, dlg,
            safe_slot(QStringLiteral("TaskHistoryWindow.do_delete"), [this] { do_delete(); }));
    connect(close_btn, &QPushButton::clicked, dlg, &QDialog::accept);
    exec_dialog(dlg);
}

void TaskHistoryWindow::reload()
{
    if (!tree_)
        return;
    tree_->clear();
    std::vector<Json> archived = tasks_.archived_tasks();
    std::stable_sort(archived.begin(), archived.end(),
                     [](const Json& a, const Json& b) { return history_sort_key(a) < history_sort_key(b); });
    int number = 0;
    for (const Json& task : archived) {
        const QStringList texts = {QString::number(++number),       record_text(task, "date"),
                                   record_text(task, "name"),       record_kind_text(task, "task_type"),
                                   task_repeat_desc(task),          record_text(task, "remind_time"),
                                   record_text(task, "archived_at")};
        tree_->addTopLevelItem(new_manager_row(texts, task, {2}));
    }
}

void TaskHistoryWindow::do_restore()
{
    const std::vector<long long> ids = chosen_record_ids(tree_);
    if (ids.empty()) {
        ZhMessageBox::information(dlg_, kTitle, QStringLiteral("请先选中要恢复的任务。"));
        return;
    }
    if (!saved_or_reported(dlg_, [&] { tasks_.restore_tasks(ids); }))
        return;
    reload();
    if (refresh_caller_) {
        try {
            refresh_caller_();
        } catch (const std::exception&) {
            // The restore stands; the caller's list catches up at its next rebuild.
            _log_exc(QStringLiteral("TaskHistoryWindow.do_restore"));
        }
    }
    host_.refresh_tasks_and_reminders();
    host_.refresh_calendar();
}

void TaskHistoryWindow::do_delete()
{
    const std::vector<long long> ids = chosen_record_ids(tree_);
    if (ids.empty()) {
        ZhMessageBox::information(dlg_, kTitle, QStringLiteral("请先选中要彻底删除的任务。"));
        return;
    }
    const QString question = ids.size() == 1
        ? QStringLiteral("彻底删除该历史任务？此操作不可恢复。")
        : QStringLiteral("彻底删除选中的 %1 个历史任务？此操作不可恢复。").arg(ids.size());
    if (ZhMessageBox::question(dlg_, QStringLiteral("确认"), question) != QMessageBox::Yes)
        return;
    saved_or_reported(dlg_, [&] { tasks_.delete_archived(ids); });
    reload();
}

} // namespace brindle

#include "moc_task_history_window.cpp"
