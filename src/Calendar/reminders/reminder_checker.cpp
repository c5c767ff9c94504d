#include "Calendar/reminders/reminder_checker.h"

#include "Calendar/core/console_diagnostic.h"
#include "Calendar/core/json_values.h"
#include "Calendar/core/reminder_manager.h"
#include "Calendar/core/safe_slot.h"
#include "Calendar/core/task_manager.h"

#include <QScopeGuard>
#include <QTimer>
#include <stdexcept>

namespace brindle {

namespace {

const QString kCheckSlotName = QStringLiteral("ReminderChecker.check_and_notify_reminders");
// A key set is emptied as a whole once it passes this size.
constexpr int kMaxKeys = 1000;

// Adds `key` unless present; returns false when it was already notified.
bool remember_key(QSet<QString>& keys, const QString& key)
{
    if (keys.contains(key))
        return false;
    keys.insert(key);
    if (keys.size() > kMaxKeys)
        keys.clear();
    return true;
}

QString required_text(const Json& record, const char* key)
{
    const auto it = record.find(key);
    if (it == record.end())
        throw std::invalid_argument(std::string("record without ") + key);
    return json_display_text(*it);
}

// "H:M" with exactly two decimal integers; "8:5" means 08:05.
std::pair<int, int> parse_hour_minute(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2)
        throw std::invalid_argument("remind_time is not two parts: '" + text.toStdString() + "'");
    bool hour_ok = false;
    bool minute_ok = false;
    const int hour = parts[0].trimmed().toInt(&hour_ok, 10);
    const int minute = parts[1].trimmed().toInt(&minute_ok, 10);
    if (!hour_ok || !minute_ok)
        throw std::invalid_argument("remind_time is not a number: '" + text.toStdString() + "'");
    return {hour, minute};
}

} // namespace

ReminderChecker::ReminderChecker(ReminderManager& reminders, TaskManager& tasks, Notify notify, LocalClock clock,
                                 QObject* parent)
    : QObject(parent), reminders_(reminders), tasks_(tasks), notify_(std::move(notify)), clock_(std::move(clock))
{
}

QString ReminderChecker::reminder_text(const QString& title, const QDateTime& now)
{
    return QStringLiteral("提醒事项：") + title + QStringLiteral("\n时间：") + now.toString(QStringLiteral("HH:mm:ss"));
}

QString ReminderChecker::task_text(const QString& name, const QDateTime& now)
{
    return QStringLiteral("任务：") + name + QStringLiteral("\n时间：") + now.toString(QStringLiteral("HH:mm:ss"));
}

void ReminderChecker::start_reminder_checker(int interval_ms)
{
    reminder_timer_ = new QTimer(this);
    // The timer's own slot only collects: showing from it would hold the
    // timer back for as long as a pop-up stays open.
    connect(reminder_timer_, &QTimer::timeout, this, [slot = safe_slot(kCheckSlotName, [this] {
                                                          collect_due(clock_());
                                                          show_due_later();
                                                      })]() mutable { slot(); });
    reminder_timer_->start(interval_ms);
}

std::optional<int> ReminderChecker::check_interval_ms() const
{
    if (!reminder_timer_ || !reminder_timer_->isActive())
        return std::nullopt;
    return reminder_timer_->interval();
}

void ReminderChecker::show_due_later()
{
    if (due_.empty() || showing_)
        return;
    QTimer::singleShot(0, this, [slot = safe_slot(kCheckSlotName, [this] { show_due(); })]() mutable { slot(); });
}

void ReminderChecker::check_reminders_on_startup()
{
    check_and_notify_reminders();
}

void ReminderChecker::check_and_notify_reminders()
{
    collect_due(clock_());
    show_due();
}

void ReminderChecker::collect_due(const QDateTime& now)
{
    const QString minute = now.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    for (const Json& reminder : reminders_.get_active_reminders_for_datetime(now)) {
        const QString key = required_text(reminder, "id") + QLatin1Char('_') + minute;
        if (!remember_key(reminded_today_, key))
            continue;
        due_.push_back({reminder_text(required_text(reminder, "title"), now), false});
    }
    collect_due_tasks(now);
}

void ReminderChecker::collect_due_tasks(const QDateTime& now)
{
    const QString day = now.toString(QStringLiteral("yyyy-MM-dd"));
    for (const Json& task : tasks_.get_tasks_by_date(day)) {
        const Json remind_time = task.value("remind_time", Json(""));
        if (!json_truthy(remind_time))
            continue;
        try {
            if (!remind_time.is_string())
                throw std::invalid_argument("remind_time is not a text");
            const auto [hour, minute] = parse_hour_minute(QString::fromStdString(remind_time.get<std::string>()));
            if (now.time().hour() != hour || now.time().minute() != minute)
                continue;
            const QString key = QStringLiteral("task_") + required_text(task, "id") + QLatin1Char('_') + day
                + QLatin1Char('_') + now.toString(QStringLiteral("HH:mm"));
            if (!remember_key(task_reminded_check_, key))
                continue;
            due_.push_back({task_text(required_text(task, "name"), now), true});
        } catch (const std::exception& e) {
            print_diagnostic_line(QStringLiteral("任务提醒检查失败: ") + QString::fromUtf8(e.what()));
        }
    }
}

void ReminderChecker::show_due()
{
    // One pop-up at a time: a check made while one is open only queues, and
    // this loop, still waiting in that pop-up, shows the rest.
    if (showing_)
        return;
    showing_ = true;
    const auto done = qScopeGuard([this] { showing_ = false; });
    while (!due_.empty()) {
        const DueNotice notice = due_.front();
        due_.pop_front();
        if (!notice.task) {
            notify_(notice.text);
            continue;
        }
        try {
            notify_(notice.text);
        } catch (const std::exception& e) {
            print_diagnostic_line(QStringLiteral("任务提醒检查失败: ") + QString::fromUtf8(e.what()));
        }
    }
}

} // namespace brindle

#include "moc_reminder_checker.cpp"
