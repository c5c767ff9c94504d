// The today panel's refresh and row actions, and the task dialog's
// two-phase entry: the dialog is built one event-loop turn after the click
// that asked for it, and only one is pending or open at a time.
#include "Calendar/app/brindle_calendar_app.h"

#include "Calendar/app/app_task_windows.h"
#include "Calendar/app/defer_queue.h"
#include "Calendar/app/task_dialog.h"
#include "Calendar/app/today_panel.h"
#include "Calendar/core/config.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/core/json_values.h"
#include "Calendar/core/reminder_manager.h"
#include "Calendar/core/task_manager.h"
#include "Calendar/core/widgets/save_on_accept_dialog.h"
#include "Calendar/core/widgets/zh_dialogs.h"

#include <QLabel>
#include <QDate>
#include <QTableWidget>

namespace brindle {

namespace {

QString today_text()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

void BrindleCalendarApp::refresh_tasks_and_reminders()
{
    if (!ui_.right_widget || !ui_.task_list || !ui_.reminder_table)
        return;
    TodayPanel(TodayPanelWidgets{ui_.right_widget, ui_.task_list, ui_.reminder_container, ui_.reminder_table},
               *task_manager_, *reminder_manager_, *config_)
        .refresh(today_text());
}

void BrindleCalendarApp::edit_task_from_list(QTableWidgetItem* item)
{
    if (!item)
        return;
    const TodayPanel panel({ui_.right_widget, ui_.task_list, ui_.reminder_container, ui_.reminder_table},
                           *task_manager_, *reminder_manager_, *config_);
    if (const auto task = panel.task_at_row(item->row()))
        add_task_dialog(std::nullopt, *task);
}

void BrindleCalendarApp::delete_selected_task()
{
    const TodayPanel panel({ui_.right_widget, ui_.task_list, ui_.reminder_container, ui_.reminder_table},
                           *task_manager_, *reminder_manager_, *config_);
    const auto id = TodayPanel::row_id(ui_.task_list, ui_.task_list->currentRow());
    if (!id || !panel.task_at_row(ui_.task_list->currentRow()))
        return;
    if (ZhMessageBox::question(this, QStringLiteral("确认"), QStringLiteral("删除该任务？")) != QMessageBox::Yes)
        return;
    if (!saved_or_reported(this, [&] { task_manager_->delete_task(*id); }))
        return;
    refresh_tasks_and_reminders();
    refresh_calendar();
}

void BrindleCalendarApp::edit_reminder_from_list(QTableWidgetItem* item)
{
    if (!item)
        return;
    const TodayPanel panel({ui_.right_widget, ui_.task_list, ui_.reminder_container, ui_.reminder_table},
                           *task_manager_, *reminder_manager_, *config_);
    if (const auto reminder = panel.reminder_at_row(item->row()))
        task_windows_->add_reminder(*reminder);
}

void BrindleCalendarApp::delete_selected_reminder()
{
    const TodayPanel panel({ui_.right_widget, ui_.task_list, ui_.reminder_container, ui_.reminder_table},
                           *task_manager_, *reminder_manager_, *config_);
    const auto id = TodayPanel::row_id(ui_.reminder_table, ui_.reminder_table->currentRow());
    if (!id || !panel.reminder_at_row(ui_.reminder_table->currentRow()))
        return;
    if (ZhMessageBox::question(this, QStringLiteral("确认"), QStringLiteral("删除该提醒？")) != QMessageBox::Yes)
        return;
    if (!saved_or_reported(this, [&] { reminder_manager_->delete_reminder(*id); }))
        return;
    refresh_tasks_and_reminders();
}

void BrindleCalendarApp::add_task_dialog(const std::optional<QString>& default_date, const Json& task,
                                         std::function<void()> on_done)
{
    if (closing_ || task_dlg_open_)
        return;
    task_dlg_open_ = true;
    try {
        _defer(
            0, [this, default_date, task, on_done] { _add_task_dialog_now(default_date, task, on_done); },
            QStringLiteral("task_dlg"));
    } catch (...) {
        task_dlg_open_ = false;
        _log_exc(QStringLiteral("add_task_dialog"));
        return;
    }
    if (!defer_queue().contains(QStringLiteral("task_dlg")))
        _add_task_dialog_now(default_date, task, on_done);
}

void BrindleCalendarApp::_add_task_dialog_now(const std::optional<QString>& default_date, const Json& task,
                                              const std::function<void()>& on_done)
{
    const auto finish = [this, &on_done] {
        task_dlg_open_ = false;
        if (!on_done)
            return;
        try {
            on_done();
        } catch (...) {
            _log_exc(QStringLiteral("add_task_dialog.on_done"));
        }
    };
    try {
        _build_task_dialog(default_date, task);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void BrindleCalendarApp::_build_task_dialog(const std::optional<QString>& default_date, const Json& task)
{
    auto* dialog = new TaskDialog(this, default_date, task);
    // The form is stored at OK, before the dialog closes: a write that fails
    // is shown and the dialog stays open with what was typed.
    bool empty_name = false;
    dialog->set_save([this, dialog, &empty_name] {
        empty_name = dialog->save(*task_manager_) == TaskDialog::SaveResult::EmptyName;
    });
    if (exec_dialog(dialog) != QDialog::Accepted)
        return;
    if (empty_name) {
        ZhMessageBox::warning(dialog, QStringLiteral("错误"), QStringLiteral("任务名称不能为空"));
        return;
    }
    refresh_tasks_and_reminders();
    refresh_calendar();
}

} // namespace brindle
