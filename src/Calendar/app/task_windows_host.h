#pragma once
// What the task and reminder windows of the main window need of it: their
// parent and deferral queue, the stores and settings they edit, the task
// form, and the views they refresh. The window implements it; tests give
// their own.
#include "Calendar/core/json_io.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace brindle {

class Config;
class ReminderManager;
class TaskManager;

class TaskWindowsHost {
public:
    virtual ~TaskWindowsHost() = default;
    virtual QWidget* main_window() = 0;
    virtual bool is_closing() const = 0;
    virtual TaskManager& task_store() = 0;
    virtual ReminderManager& reminder_store() = 0;
    virtual Config& config() = 0;
    // The task form, new (`task` null) or editing `task`; `on_done` runs
    // after it is saved.
    virtual void open_task_form(const std::optional<QString>& date, const Json& task,
                                std::function<void()> on_done) = 0;
    // Refills the today panel, redraws the month grid, sets the status line.
    virtual void refill_today_panel() = 0;
    virtual void redraw_month_grid() = 0;
    virtual void set_status_text(const QString& text) = 0;
};

} // namespace brindle
