#include "Calendar/app/record_list_texts.h"

#include "Calendar/core/json_values.h"

#include <array>

namespace brindle {
namespace {

const std::array<const char*, 7> kRecordWeekdays = {"周一", "周二", "周三", "周四", "周五", "周六", "周日"};

bool member_is(const Json& record, const char* key, const char* value)
{
    const auto it = record.find(key);
    return it != record.end() && it->is_string() && it->get_ref<const std::string&>() == value;
}

// The rules both lists share; `hourly` adds the reminders' every-N-hours rule.
QString repeat_desc(const Json& record, const char* type_key, bool hourly)
{
    if (!member_is(record, type_key, "repeat"))
        return QString();
    const QString value = record_text(record, "repeat_value");
    if (hourly && member_is(record, "repeat_type", "hourly"))
        return QStringLiteral("每%1小时").arg(value);
    if (member_is(record, "repeat_type", "daily"))
        return QStringLiteral("每%1天").arg(value);
    if (member_is(record, "repeat_type", "weekly")) {
        const auto it = record.find("repeat_value");
        const auto day = it == record.end() ? std::nullopt : json_whole_number(*it);
        if (day && *day >= 0 && *day <= 6)
            return QStringLiteral("每周") + QString::fromUtf8(kRecordWeekdays[static_cast<size_t>(*day)]);
        return QStringLiteral("每周");
    }
    if (member_is(record, "repeat_type", "monthly_by_date"))
        return QStringLiteral("每月%1日").arg(value);
    return QString();
}

} // namespace

QString record_text(const Json& record, const char* key)
{
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return QString();
    return json_display_text(*it);
}

QString record_kind_text(const Json& record, const char* type_key)
{
    return member_is(record, type_key, "repeat") ? QStringLiteral("重复") : QStringLiteral("一次");
}

QString task_repeat_desc(const Json& task)
{
    return repeat_desc(task, "task_type", false);
}

QString reminder_repeat_desc(const Json& reminder)
{
    return repeat_desc(reminder, "reminder_type", true);
}

QString reminder_start_day(const Json& reminder)
{
    const QString start = record_text(reminder, "start_datetime");
    const qsizetype blank = start.indexOf(QLatin1Char(' '));
    return blank < 0 ? start : start.left(blank);
}

QString reminder_end_day(const Json& reminder)
{
    return record_text(reminder, reminder.contains("repeat_end_date") ? "repeat_end_date" : "end_date");
}

QString reminder_time_text(const Json& reminder)
{
    const QString time =
        reminder.contains("remind_time") ? record_text(reminder, "remind_time") : QStringLiteral("08:00");
    // An hourly reminder stores only its minute (as "00:MM"): it rings at
    // that minute of every hour, not at a time of day.
    if (member_is(reminder, "reminder_type", "repeat") && member_is(reminder, "repeat_type", "hourly")) {
        const qsizetype colon = time.indexOf(QLatin1Char(':'));
        return QStringLiteral("每小时%1分").arg(colon < 0 ? QStringLiteral("00") : time.mid(colon + 1));
    }
    return time;
}

} // namespace brindle
