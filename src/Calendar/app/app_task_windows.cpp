#include "Calendar/app/app_task_windows.h"

#include "Calendar/app/brindle_calendar_app.h"
#include "Calendar/app/data_set_sync.h"
#include "Calendar/app/reminder_dialog.h"
#include "Calendar/app/reminder_manager_window.h"
#include "Calendar/app/task_history_window.h"
#include "Calendar/app/task_manager_window.h"

#include <QLabel>

namespace brindle {

AppTaskWindows::AppTaskWindows(BrindleCalendarApp& window)
    : window_(window), sync_(std::make_unique<DataSetSync>(&window))
{
    BrindleCalendarApp* w = &window;
    DeferQueue* queue = &window.defer_queue();
    reminder_dialog_ = new ReminderDialog(w, queue, [w] { return w->closing_; }, *window.reminder_manager_, *this);
    history_ = new TaskHistoryWindow(w, queue, *window.task_manager_, *this);
    task_manager_ = new TaskManagerWindow(
        w, queue, *window.task_manager_, *this,
        [w](const std::optional<QString>& date, const std::optional<Json>& task, std::function<void()> on_done) {
            w->add_task_dialog(date, task.value_or(Json(nullptr)), std::move(on_done));
        },
        *history_, *sync_);
    reminder_manager_ = new ReminderManagerWindow(w, queue, *window.reminder_manager_, *window.config_, *this,
                                                  *reminder_dialog_, *sync_);
}

AppTaskWindows::~AppTaskWindows() = default;

void AppTaskWindows::refresh_tasks_and_reminders()
{
    window_.refresh_tasks_and_reminders();
}

void AppTaskWindows::refresh_calendar()
{
    window_.features().grid->refresh_calendar();
}

void AppTaskWindows::show_status_text(const QString& text)
{
    if (window_.status_label_)
        window_.status_label_->setText(text);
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
