#include "Calendar/app/app_task_windows.h"

#include "Calendar/app/data_set_sync.h"
#include "Calendar/app/reminder_dialog.h"
#include "Calendar/app/reminder_manager_window.h"
#include "Calendar/app/task_history_window.h"
#include "Calendar/app/task_manager_window.h"

namespace brindle {

AppTaskWindows::AppTaskWindows(TaskWindowsHost& host, DeferQueue& defer_queue)
    : host_(host), sync_(std::make_unique<DataSetSync>(host.main_window()))
{
    QWidget* w = host.main_window();
    DeferQueue* queue = &defer_queue;
    TaskWindowsHost* h = &host;
    reminder_dialog_ = new ReminderDialog(
        w, queue, [h] { return h->is_closing(); }, host.reminder_store(), *this);
    history_ = new TaskHistoryWindow(w, queue, host.task_store(), *this);
    task_manager_ = new TaskManagerWindow(
        w, queue, host.task_store(), *this,
        [h](const std::optional<QString>& date, const std::optional<Json>& task, std::function<void()> on_done) {
            h->open_task_form(date, task.value_or(Json(nullptr)), std::move(on_done));
        },
        *history_, *sync_);
    reminder_manager_ =
        new ReminderManagerWindow(w, queue, host.reminder_store(), host.config(), *this, *reminder_dialog_, *sync_);
}

AppTaskWindows::~AppTaskWindows() = default;

void AppTaskWindows::refresh_tasks_and_reminders()
{
    host_.refill_today_panel();
}

void AppTaskWindows::refresh_calendar()
{
    host_.redraw_month_grid();
}

void AppTaskWindows::show_status_text(const QString& text)
{
    host_.set_status_text(text);
}

void AppTaskWindows::add_reminder(std::optional<Json> record)
{
    reminder_dialog_->add_reminder_dialog(std::move(record));
}

void AppTaskWindows::open_task_manager()
{
    task_manager_->open_task_manager();
}

void AppTaskWindows::open_reminder_manager()
{
    reminder_manager_->open_reminder_manager();
}

} // namespace brindle
