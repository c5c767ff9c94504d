#include "Calendar/festivals/festival_rule_text.h"

#include "Calendar/core/json_values.h"

#include <QStringList>
#include <optional>

namespace brindle {
namespace {

const QString kUnknown = QStringLiteral("?");

bool is_fixed_date(const Json& record)
{
    const auto type = json_member_text(record, "type");
    return type == QLatin1String("solar") || type == QLatin1String("lunar");
}

std::optional<long long> number(const Json& record, const char* key)
{
    if (!record.is_object())
        return std::nullopt;
    const auto it = record.find(key);
    return it == record.end() ? std::nullopt : json_whole_number(*it);
}

bool flag(const Json& record, const char* key)
{
    if (!record.is_object())
        return false;
    const auto it = record.find(key);
    return it != record.end() && json_truthy(*it);
}

QString number_text(const Json& record, const char* key)
{
    const auto n = number(record, key);
    return n ? QString::number(*n) : kUnknown;
}

QString weekday_name(const Json& record)
{
    static const QStringList names{QStringLiteral("周一"), QStringLiteral("周二"), QStringLiteral("周三"),
                                   QStringLiteral("周四"), QStringLiteral("周五"), QStringLiteral("周六"),
                                   QStringLiteral("周日")};
    const auto n = number(record, "weekday");
    return n && *n >= 0 && *n <= 6 ? names[int(*n)] : kUnknown;
}

} // namespace

QString festival_kind_text(const Json& record)
{
    const auto type = json_member_text(record, "type");
    if (type == QLatin1String("solar"))
        return QStringLiteral("公历");
    if (type == QLatin1String("lunar"))
        return QStringLiteral("农历");
    return QStringLiteral("浮动周次");
}

QString festival_rule_text(const Json& record)
{
    if (is_fixed_date(record)) {
        QString text =
            number_text(record, "month") + QStringLiteral("月") + number_text(record, "day") + QStringLiteral("日");
        if (flag(record, "is_monthly"))
            text += QStringLiteral(" (每月)");
        return text;
    }
    if (flag(record, "is_weekly"))
        return QStringLiteral("每周") + weekday_name(record);
    const auto month = number(record, "month");
    const QString month_part = !month ? kUnknown
        : *month == 0                 ? QStringLiteral("每月")
                                      : QString::number(*month) + QStringLiteral("月");
    const QString week_part = QStringLiteral("第") + number_text(record, "week_of_month") + QStringLiteral("周");
    return month_part + QLatin1Char(' ') + week_part + QLatin1Char(' ') + weekday_name(record);
}

bool festival_rule_complete(const Json& record)
{
    return !festival_rule_text(record).contains(kUnknown) && json_member_text(record, "name").has_value();
}

} // namespace brindle
