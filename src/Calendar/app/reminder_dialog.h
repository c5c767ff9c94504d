#pragma once
// The form in which a reminder is created or changed: one-time (date, time,
// number of days) or repeating (every N hours at a minute, daily, weekly on a
// weekday, monthly on a day, between two dates). Requests go through the main
// window's deferral queue, so the form is never built inside the click that
// asked for it; one request at a time is taken.
#include "Calendar/core/json_io.h"
#include "Calendar/core/local_clock.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QWidget;

namespace brindle {

class DeferQueue;
class ReminderManager;
class TasksViewHost;

class ReminderDialog : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReminderDialog)
public:
    // `window` parents the form; `queue` may be null (the form is then built
    // at once); `closing` tells when the main window has started to close.
    ReminderDialog(QWidget* window, DeferQueue* queue, std::function<bool()> closing, ReminderManager& reminders,
                   TasksViewHost& host, LocalClock clock = system_local_now);

    // The entry: a new reminder without `reminder`, else that record edited.
    // `on_done` runs once after the form has closed, whatever the outcome,
    // and never for a request that was ignored.
    void add_reminder_dialog(std::optional<Json> reminder = std::nullopt, std::function<void()> on_done = {});
    // The form is pending or open; another request is then ignored.
    bool dialog_open() const { return reminder_dlg_open_; }

private:
    void _add_reminder_dialog_now(const std::optional<Json>& reminder, const std::function<void()>& on_done);
    // Builds and runs the form, then saves and refreshes the today panel.
    void _build_reminder_dialog(const std::optional<Json>& reminder);

    bool reminder_dlg_open_ = false;
    QPointer<QWidget> window_;
    QPointer<DeferQueue> queue_;
    std::function<bool()> closing_;
    ReminderManager& reminders_;
    TasksViewHost& host_;
    LocalClock clock_;
};

} // namespace brindle
