#include "Calendar/core/reminder_manager.h"

#include "Calendar/core/console_diagnostic.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/date_text.h"
#include "Calendar/core/json_values.h"
#include "Calendar/core/record_ids.h"

#include <stdexcept>

namespace brindle {
namespace {

// The de-duplication memory of each kind is dropped once it holds more keys.
constexpr size_t kTriggerMemory = 1000;

QString text_member(const Json& reminder, const char* key, const QString& fallback)
{
    const auto it = reminder.find(key);
    if (it == reminder.end())
        return fallback;
    if (!it->is_string())
        throw std::invalid_argument(std::string(key) + " is not a text");
    return QString::fromStdString(it->get<std::string>());
}

QDate parse_date_or_throw(const QString& text)
{
    const auto date = parse_ymd(text);
    if (!date)
        throw std::invalid_argument("time data '" + text.toStdString() + "' does not match format '%Y-%m-%d'");
    return *date;
}

int parse_int_or_throw(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw std::invalid_argument("invalid literal for int(): '" + text.toStdString() + "'");
    return value;
}

// "HH:MM" as exactly two whole numbers.
std::pair<int, int> parse_remind_time(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2)
        throw std::invalid_argument("remind_time is not two numbers: '" + text.toStdString() + "'");
    return {parse_int_or_throw(parts[0]), parse_int_or_throw(parts[1])};
}

// The repeat window's last day: repeat_end_date when the record has that key,
// whatever it holds, else end_date. Empty when there is none.
std::optional<QDate> repeat_window_end(const Json& reminder)
{
    const char* key = reminder.contains("repeat_end_date") ? "repeat_end_date" : "end_date";
    const auto it = reminder.find(key);
    if (it == reminder.end() || it->is_null() || (it->is_string() && it->get_ref<const std::string&>().empty()))
        return std::nullopt;
    if (!it->is_string())
        throw std::invalid_argument(std::string(key) + " is not a text");
    return parse_date_or_throw(QString::fromStdString(it->get<std::string>()));
}

struct Firing {
    bool once = false;
    std::string key;
};

// The checked minute, worked out once per check rather than once per record.
struct Moment {
    QDate day;
    int hour = 0;
    int minute = 0;
    int minute_of_day = 0;
    QString time_text;  // "%H:%M"
    std::string suffix; // "_" + date + "_" + time, the tail of every firing key
};

std::string id_text(const Json& reminder)
{
    const auto it = reminder.find("id");
    if (it == reminder.end())
        throw std::invalid_argument("reminder without id");
    return json_display_text(*it).toStdString();
}

bool repeat_rule_due(const Json& reminder, const DateMinute& start, const Moment& now)
{
    const auto [h, m] = parse_remind_time(text_member(reminder, "remind_time", QStringLiteral("08:00")));
    const bool at_remind_time = now.minute_of_day == h * 60 + m;
    const auto value_it = reminder.find("repeat_value");
    static const Json kNone;
    const Json& value = value_it == reminder.end() ? kNone : *value_it;
    const auto type_it = reminder.find("repeat_type");
    const bool has_type = type_it != reminder.end();

    if (has_type && *type_it == "hourly") {
        if (now.minute != m)
            return false;
        const long long hours = start.date.daysTo(now.day) * 24 + (now.hour - start.hour);
        if (hours < 0)
            return false;
        const auto interval = json_whole_number(value);
        if (!interval || *interval == 0)
            throw std::invalid_argument("hourly interval is missing or 0");
        return hours % *interval == 0;
    }
    if (has_type && *type_it == "daily")
        return at_remind_time;
    if (has_type && *type_it == "weekly")
        return at_remind_time && (value.is_null() || json_whole_number(value) == weekday_mon0(now.day));
    if (has_type && *type_it == "monthly_by_date")
        return at_remind_time && (value.is_null() || json_whole_number(value) == now.day.day());
    return now.day == start.date && at_remind_time;
}

// Whether the record fires in the checked minute, with the key that makes the
// firing unique. Throws when the record cannot be evaluated.
std::optional<Firing> firing_at(const Json& reminder, const Moment& now)
{
    const QString start_text = text_member(reminder, "start_datetime", QString());
    if (start_text.isEmpty())
        return std::nullopt;
    const auto start = parse_ymd_hm(start_text);
    if (!start)
        throw std::invalid_argument("time data '" + start_text.toStdString()
                                    + "' does not match format '%Y-%m-%d %H:%M'");
    const auto type_it = reminder.find("reminder_type");
    const bool once = type_it == reminder.end() || *type_it == "once";

    if (once) {
        if (start->date != now.day || start->hour != now.hour || start->minute != now.minute)
            return std::nullopt;
        return Firing{true, "once_" + id_text(reminder) + now.suffix};
    }
    if (*type_it != "repeat")
        return std::nullopt;
    const auto end = repeat_window_end(reminder);
    if (!end || now.day < start->date || now.day > *end)
        return std::nullopt;
    if (!repeat_rule_due(reminder, *start, now))
        return std::nullopt;
    return Firing{false, id_text(reminder) + now.suffix};
}

} // namespace

ReminderManager::ReminderManager(const WriteBack& write_back) : file_(reminders_file(), kReminderFileMaxBytes)
{
    reminders_ = file_.load();
    if (!migrate() && file_.existed())
        return;
    if (!write_back) {
        write_back_loaded();
        return;
    }
    *write_back_pending_ = true;
    // The flag outlives this manager, which clears it when it goes.
    write_back([this, pending = write_back_pending_] {
        if (*pending)
            write_back_loaded();
    });
}

ReminderManager::~ReminderManager()
{
    *write_back_pending_ = false;
}

void ReminderManager::write_back_loaded()
{
    try {
        save();
    } catch (...) {
        // The list stays usable in memory; the next change tries the write again.
        _log_exc(QStringLiteral("ReminderManager._migrate"));
    }
}

bool ReminderManager::migrate()
{
    bool changed = false;
    for (Json& reminder : reminders_) {
        const auto legacy_start = reminder.find("start_date");
        if (legacy_start != reminder.end() && legacy_start->is_string() && !reminder.contains("start_datetime")) {
            reminder["start_datetime"] = legacy_start->get<std::string>() + " 00:00";
            changed = true;
        }
        if (!reminder.contains("reminder_type")) {
            reminder["reminder_type"] = "once";
            reminder["repeat_type"] = "none";
            changed = true;
        }
    }
    return ensure_record_ids(reminders_, QStringLiteral("reminders.json")) || changed;
}

void ReminderManager::save()
{
    *write_back_pending_ = false;
    file_.save(reminders_);
}

void ReminderManager::save_change(Json before)
{
    const bool write_back_was_pending = *write_back_pending_;
    try {
        save();
    } catch (...) {
        reminders_ = std::move(before);
        *write_back_pending_ = write_back_was_pending;
        throw;
    }
}

void ReminderManager::reload()
{
    *write_back_pending_ = false;
    reminders_ = file_.load();
    ensure_record_ids(reminders_, QStringLiteral("reminders.json"));
}

Json ReminderManager::add_reminder(const QString& title, const QString& start_datetime, int duration_days,
                                   const QString& reminder_type, const QString& repeat_type, const Json& repeat_value,
                                   const Json& end_date, const QString& remind_time)
{
    const QString date_word = start_datetime.simplified().section(QLatin1Char(' '), 0, 0);
    const QDate start = parse_date_or_throw(date_word);

    Json reminder = Json::object();
    reminder["id"] = next_record_id(reminders_);
    reminder["title"] = title.toStdString();
    reminder["start_datetime"] = start_datetime.toStdString();
    reminder["duration"] = duration_days;
    reminder["end_date"] = format_ymd(start.addDays(duration_days - 1)).toStdString();
    reminder["active"] = true;
    reminder["reminder_type"] = reminder_type.toStdString();
    reminder["repeat_type"] = repeat_type.toStdString();
    reminder["repeat_value"] = repeat_value;
    reminder["repeat_end_date"] = end_date;
    reminder["remind_time"] = remind_time.toStdString();
    Json before = reminders_;
    reminders_.push_back(reminder);
    save_change(std::move(before));
    return reminder;
}

bool ReminderManager::update_reminder(long long rid, const Json& fields)
{
    for (Json& reminder : reminders_) {
        if (record_id(reminder) != rid)
            continue;
        Json before = reminders_;
        for (auto it = fields.begin(); it != fields.end(); ++it)
            reminder[it.key()] = it.value();
        save_change(std::move(before));
        return true;
    }
    return false;
}

void ReminderManager::delete_reminder(long long rid)
{
    delete_reminders({rid});
}

void ReminderManager::delete_reminders(const std::vector<long long>& rids)
{
    Json kept = records_without_ids(reminders_, rids);
    std::swap(reminders_, kept);
    save_change(std::move(kept));
}

std::vector<Json> ReminderManager::get_active_reminders_for_datetime(const QDateTime& dt)
{
    Moment now;
    now.day = dt.date();
    const QTime time = dt.time();
    now.hour = time.hour();
    now.minute = time.minute();
    now.minute_of_day = now.hour * 60 + now.minute;
    now.time_text = format_hm(time);
    now.suffix = "_" + format_ymd(now.day).toStdString() + "_" + now.time_text.toStdString();
    const int minute_of_day = now.minute_of_day;
    const QString& minute_text = now.time_text;
    std::vector<Json> due;
    for (const Json& reminder : reminders_) {
        if (const auto active = reminder.find("active"); active != reminder.end() && !json_truthy(*active))
            continue;
        std::optional<Firing> firing;
        try {
            firing = firing_at(reminder, now);
        } catch (const std::exception& e) {
            const QString title = reminder.contains("title") ? json_display_text(reminder["title"]) : QString();
            print_diagnostic_line(QStringLiteral("提醒检查失败 (%1): %2").arg(title, QString::fromUtf8(e.what())));
            continue;
        }
        if (!firing)
            continue;
        const QString title = reminder.contains("title") ? json_display_text(reminder["title"]) : QString();
        if (firing->once) {
            if (!once_triggered_.insert(firing->key).second)
                continue;
            if (once_triggered_.size() > kTriggerMemory)
                once_triggered_.clear();
            print_diagnostic_line(QStringLiteral("触发一次性提醒: %1 (时间: %2)").arg(title, minute_text));
        } else {
            const auto seen = last_trigger_.find(firing->key);
            if (seen != last_trigger_.end() && seen->second == minute_of_day)
                continue;
            last_trigger_[firing->key] = minute_of_day;
            if (last_trigger_.size() > kTriggerMemory)
                last_trigger_.clear();
            print_diagnostic_line(QStringLiteral("触发重复提醒: %1 (时间: %2)").arg(title, minute_text));
        }
        due.push_back(reminder);
    }
    return due;
}

} // namespace brindle
