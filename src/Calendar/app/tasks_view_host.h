#pragma once
// What the task and reminder windows need of the main window: the two views
// that show tasks and reminders, and the status line.
#include <QString>

namespace brindle {

class TasksViewHost {
public:
    virtual ~TasksViewHost() = default;
    // Refills the today panel (its reminders block follows show_reminders_in_right).
    virtual void refresh_tasks_and_reminders() = 0;
    // Redraws the month grid.
    virtual void refresh_calendar() = 0;
    virtual void show_status_text(const QString& text) = 0;
};

} // namespace brindle
