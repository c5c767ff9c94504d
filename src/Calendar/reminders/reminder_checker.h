#pragma once
// Every ten seconds: the reminders and task reminders due in the current
// minute, each notified once per minute key. Notifying is modal, so the
// notices wait in one queue and are shown one after another, each after the
// one before has been dismissed. The periodic check only fills the queue and
// leaves the showing to a call of its own, so it keeps running while a
// pop-up is open: what falls due meanwhile is shown after it, in order,
// never dropped.
#include "Calendar/core/local_clock.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <deque>
#include <optional>

#include <functional>

class QTimer;

namespace brindle {

class ReminderManager;
class TaskManager;

class ReminderChecker : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReminderChecker)
public:
    using Notify = std::function<void(const QString& message)>;

    // `notify` shows one notification and returns once it is dismissed.
    ReminderChecker(ReminderManager& reminders, TaskManager& tasks, Notify notify, LocalClock clock = system_local_now,
                    QObject* parent = nullptr);

    static constexpr int CHECK_INTERVAL_MS = 10000;

    // Starts the periodic timer; the first periodic check runs one interval
    // from now.
    void start_reminder_checker(int interval_ms = CHECK_INTERVAL_MS);
    // The running timer's interval; nullopt before the start.
    std::optional<int> check_interval_ms() const;
    // One check, then the queue shown unless a pop-up of it is already
    // open (that one goes on with the queue). A failure while collecting
    // the reminders ends the check; a reminder's pop-up failure ends the
    // showing, the notices behind it waiting for the next check; each task
    // is guarded on its own and a failure costs one console line.
    void check_and_notify_reminders();
    // The check at start-up, unguarded: its failures reach the caller.
    void check_reminders_on_startup();
    // Notices found but not yet shown.
    int waiting() const { return static_cast<int>(due_.size()); }

    static QString reminder_text(const QString& title, const QDateTime& now);
    static QString task_text(const QString& name, const QDateTime& now);

private:
    struct DueNotice {
        QString text;
        bool task = false;
    };
    void collect_due(const QDateTime& now);
    void collect_due_tasks(const QDateTime& now);
    void show_due();
    void show_due_later();

    ReminderManager& reminders_;
    TaskManager& tasks_;
    Notify notify_;
    LocalClock clock_;
    QTimer* reminder_timer_ = nullptr;
    QSet<QString> reminded_today_;      // reminder minute keys already notified
    QSet<QString> task_reminded_check_; // task minute keys already notified
    std::deque<DueNotice> due_;
    bool showing_ = false;
};

} // namespace brindle
