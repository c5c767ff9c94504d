#pragma once
// The task and reminder windows of the main window (reminder form, task
// manager, task history, reminder manager) and the view host they refresh
// through. Built once the stores exist; the windows are parented to the main
// window.
#include "Calendar/app/task_windows_host.h"
#include "Calendar/app/tasks_view_host.h"
#include "Calendar/core/json_io.h"

#include <memory>
#include <optional>

namespace brindle {

class DataSetSync;
class DeferQueue;
class ReminderDialog;
class ReminderManagerWindow;
class TaskHistoryWindow;
class TaskManagerWindow;

class AppTaskWindows final : public TasksViewHost {
public:
    // The window and the deferral queue the windows file their work on.
    AppTaskWindows(TaskWindowsHost& host, DeferQueue& defer_queue);
    ~AppTaskWindows() override;

    void refresh_tasks_and_reminders() override;
    void refresh_calendar() override;
    void show_status_text(const QString& text) override;

    // " 新增 " of the reminders block, and a double-clicked reminder row.
    void add_reminder(std::optional<Json> record = std::nullopt);
    void open_task_manager();
    void open_reminder_manager();

    DataSetSync& sync() { return *sync_; }

private:
    TaskWindowsHost& host_;
    std::unique_ptr<DataSetSync> sync_;
    ReminderDialog* reminder_dialog_ = nullptr;
    TaskHistoryWindow* history_ = nullptr;
    TaskManagerWindow* task_manager_ = nullptr;
    ReminderManagerWindow* reminder_manager_ = nullptr;
};

} // namespace brindle
