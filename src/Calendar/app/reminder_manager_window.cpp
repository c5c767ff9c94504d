#include "Calendar/app/reminder_manager_window.h"

#include "Calendar/app/data_set_sync.h"
#include "Calendar/app/defer_queue.h"
#include "Calendar/app/manager_tree.h"
#include "Calendar/app/record_list_texts.h"
#include "Calendar/app/reminder_dialog.h"
#include "Calendar/app/tasks_view_host.h"
#include "Calendar/core/config.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/widgets/dialog_enter_keys.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/core/json_values.h"
#include "Calendar/core/widgets/list_manager_helpers.h"
#include "Calendar/core/widgets/setting_save.h"
#include "Calendar/core/reminder_manager.h"
#include "Calendar/core/safe_slot.h"
#include "Calendar/core/widgets/save_on_accept_dialog.h"
#include "Calendar/core/widgets/zh_dialogs.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace brindle {
namespace {

const QString kReminderManagerDeferKey = QStringLiteral("rem_mgr");
constexpr const char* kShowInRight = "show_reminders_in_right";

} // namespace

ReminderManagerWindow::ReminderManagerWindow(QWidget* window, DeferQueue* queue, ReminderManager& reminders,
                                             Config& config, TasksViewHost& host, ReminderDialog& reminder_dialog,
                                             DataSetSync& sync)
    : QObject(window), window_(window), queue_(queue), reminders_(reminders), config_(config), host_(host),
      reminder_dialog_(reminder_dialog), sync_(sync)
{
}

void ReminderManagerWindow::open_reminder_manager()
{
    if (!queue_) {
        _open_reminder_manager_now();
        return;
    }
    QPointer<ReminderManagerWindow> self(this);
    queue_->_defer(
        0,
        [self] {
            if (self)
                self->_open_reminder_manager_now();
        },
        kReminderManagerDeferKey);
}

void ReminderManagerWindow::_open_reminder_manager_now()
{
    auto* dialog = new QDialog(window_.data());
    dialog->setWindowTitle(QStringLiteral("提醒管理"));
    dialog->resize(1200, 500);
    auto* layout = new QVBoxLayout(dialog);

    auto* tree = new_manager_tree(dialog,
                                  {QStringLiteral("序号"), QStringLiteral("标题"), QStringLiteral("类型"),
                                   QStringLiteral("重复规则"), QStringLiteral("开始日期"), QStringLiteral("结束日期"),
                                   QStringLiteral("提醒时间")},
                                  {80, 380, 100, 150, 150, 150, 150});
    dialog_ = dialog;
    tree_ = tree;
    refresh_tree();
    layout->addWidget(tree);

    auto* row = new QHBoxLayout;
    auto* add_btn = new QPushButton(QStringLiteral("新增"));
    auto* edit_btn = new QPushButton(QStringLiteral("编辑"));
    auto* del_btn = new QPushButton(QStringLiteral("删除"));
    auto [top_btn, bottom_btn] = _mgr_nav_buttons(tree);
    for (QPushButton* b : {add_btn, edit_btn, del_btn, top_btn, bottom_btn})
        row->addWidget(b);
    row->addStretch();
    auto* show_in_right = new QCheckBox(QStringLiteral("在右边栏显示"));
    show_in_right->setObjectName(QStringLiteral("show_in_right_checkbox"));
    row->addWidget(show_in_right);
    auto* close_btn = new QPushButton(QStringLiteral("关闭"));
    auto* up_btn = new QPushButton(QStringLiteral("数据上传"));
    auto* down_btn = new QPushButton(QStringLiteral("数据下载"));
    for (QPushButton* b : {close_btn, up_btn, down_btn})
        row->addWidget(b);
    layout->addLayout(row);
    keep_enter_off({del_btn, up_btn, down_btn});

    // Set before connecting, so the initial state runs no handler.
    show_in_right->setChecked(json_truthy(config_.get(kShowInRight, true)));

    auto on = [this, dialog](QPushButton* b, const char* name, void (ReminderManagerWindow::*action)()) {
        connect(b, &QPushButton::clicked, dialog,
                safe_slot(QStringLiteral("ReminderManagerWindow.%1").arg(QLatin1String(name)),
                          [this, action] { (this->*action)(); }));
    };
    on(add_btn, "add_reminder", &ReminderManagerWindow::add_reminder);
    on(edit_btn, "edit_reminder", &ReminderManagerWindow::edit_reminder);
    on(del_btn, "del_reminder", &ReminderManagerWindow::del_reminder);
    on(up_btn, "upload", &ReminderManagerWindow::upload);
    on(down_btn, "download", &ReminderManagerWindow::download);
    connect(tree, &QTreeWidget::itemDoubleClicked, dialog,
            safe_slot(QStringLiteral("ReminderManagerWindow.edit_reminder_by_item"),
                      [this](QTreeWidgetItem* item, int) { edit_reminder_by_item(item); }));
    connect(show_in_right, &QCheckBox::toggled, dialog,
            safe_slot(QStringLiteral("ReminderManagerWindow.on_show_in_right_toggled"),
                      [this](bool checked) { on_show_in_right_toggled(checked); }));
    connect(close_btn, &QPushButton::clicked, dialog, &QDialog::accept);
    exec_dialog(dialog);
}

void ReminderManagerWindow::refresh_tree()
{
    // A late refresh (a download finishing after the window closed) finds no list.
    if (!tree_)
        return;
    tree_->clear();
    int number = 0;
    for (const Json& r : reminders_.reminders()) {
        const QStringList texts = {
            QString::number(++number), record_text(r, "title"), record_kind_text(r, "reminder_type"),
            reminder_repeat_desc(r),   reminder_start_day(r),   reminder_end_day(r),
            reminder_time_text(r)};
        tree_->addTopLevelItem(new_manager_row(texts, r));
    }
}

void ReminderManagerWindow::after_dialog()
{
    refresh_tree();
    host_.refresh_tasks_and_reminders();
}

void ReminderManagerWindow::add_reminder()
{
    QPointer<ReminderManagerWindow> self(this);
    reminder_dialog_.add_reminder_dialog(std::nullopt, [self] {
        if (self)
            self->after_dialog();
    });
}

void ReminderManagerWindow::edit_reminder()
{
    edit_reminder_id(tree_ ? row_record_id(tree_->currentItem()) : std::nullopt);
}

void ReminderManagerWindow::edit_reminder_by_item(QTreeWidgetItem* item)
{
    edit_reminder_id(row_record_id(item));
}

void ReminderManagerWindow::edit_reminder_id(std::optional<long long> id)
{
    if (!id)
        return;
    std::optional<Json> reminder = find_record(reminders_.reminders(), *id);
    if (!reminder)
        return;
    QPointer<ReminderManagerWindow> self(this);
    reminder_dialog_.add_reminder_dialog(std::move(reminder), [self] {
        if (self)
            self->after_dialog();
    });
}

void ReminderManagerWindow::del_reminder()
{
    const std::vector<long long> ids = chosen_record_ids(tree_);
    if (ids.empty())
        return;
    const QString question =
        ids.size() == 1 ? QStringLiteral("删除该提醒？") : QStringLiteral("删除选中的 %1 个提醒？").arg(ids.size());
    if (ZhMessageBox::question(dialog_, QStringLiteral("确认"), question) != QMessageBox::Yes)
        return;
    // One write for the whole selection, however large.
    saved_or_reported(dialog_, [&] { reminders_.delete_reminders(ids); });
    after_dialog();
}

void ReminderManagerWindow::on_show_in_right_toggled(bool checked)
{
    set_setting_or_tell(dialog_, config_, kShowInRight, checked, QStringLiteral("在右侧显示提醒"));
    host_.refresh_tasks_and_reminders();
    host_.refresh_calendar();
}

void ReminderManagerWindow::upload()
{
    ReminderManager* reminders = &reminders_;
    sync_._cloud_sync(QStringLiteral("upload"), QStringLiteral("reminders"), {reminders_file()},
                      [reminders] { reminders->reload(); });
}

void ReminderManagerWindow::download()
{
    QPointer<ReminderManagerWindow> self(this);
    ReminderManager* reminders = &reminders_;
    sync_._cloud_sync(
        QStringLiteral("download"), QStringLiteral("reminders"), {reminders_file()},
        [reminders] { reminders->reload(); },
        [self] {
            if (self)
                self->refresh_tree();
        });
}

} // namespace brindle

#include "moc_reminder_manager_window.cpp"
