#pragma once
// Every ten seconds: the reminders and task reminders due in the current
// minute, each notified once per minute key. Notifying is modal, so a check
// resumes only after each pop-up has been dismissed.
#include "Calendar/core/local_clock.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class QTimer;

namespace brindle {

class ReminderManager;
class TaskManager;

class ReminderChecker : public QObject {
    Q_OBJECT
public:
    using Notify = std::function<void(const QString& message)>;

    // `notify` shows one notification and returns once it is dismissed.
    ReminderChecker(ReminderManager& reminders, TaskManager& tasks, Notify notify,
                    LocalClock clock = system_local_now, QObject* parent = nullptr);

    // Starts the 10 s timer; the first periodic check runs 10 s from now.
    void start_reminder_checker();
    // One check. A failure in the reminder half ends the check; each task is
    // guarded on its own and a failure costs one console line.
    void check_and_notify_reminders();
    // The check at start-up, unguarded: its failures reach the caller.
    void check_reminders_on_startup();

    static QString reminder_text(const QString& title, const QDateTime& now);
    static QString task_text(const QString& name, const QDateTime& now);

    QTimer* reminder_timer = nullptr;
    QSet<QString> reminded_today;       // reminder minute keys already notified
    QSet<QString> _task_reminded_check; // task minute keys already notified

private:
    void notify_due_tasks(const QDateTime& now);

    ReminderManager& reminders_;
    TaskManager& tasks_;
    Notify notify_;
    LocalClock clock_;
};

} // namespace brindle
