#include "schedule_mode/time_slots.h"

#include "schedule_mode/decimal_text.h"
#include "schedule_mode/schedule_file.h"

#include <QRegularExpression>
#include <algorithm>

namespace brindle::schedule_mode {

namespace time_slots_detail {

const QRegularExpression& slot_pattern()
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{1,2}):(\\d{2})\\s*[-~\u2014]\\s*(\\d{1,2}):(\\d{2})\\s*$"),
        QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression& line_breaks()
{
    static const QRegularExpression re(QStringLiteral("\r\n|[\n\r\u000b\u000c\u001c\u001d\u001e\u0085\u2028\u2029]"));
    return re;
}

int digits_value(const QString& digits)
{
    int value = 0;
    for (const QChar ch : digits)
        value = value * 10 + ch.digitValue();
    return value;
}

QString hhmm(int hours, int minutes)
{
    return QStringLiteral("%1:%2").arg(hours, 2, 10, QLatin1Char('0')).arg(minutes, 2, 10, QLatin1Char('0'));
}

QString member_text(const Json& slot, const char* key)
{
    if (!slot.is_object())
        return {};
    const auto it = slot.find(key);
    if (it == slot.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

} // namespace time_slots_detail

ParsedSlots parse_slots(const QString& text)
{
    using namespace time_slots_detail;
    ParsedSlots result;
    std::vector<Json> slot_list;
    for (const QString& raw : text.split(line_breaks())) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const auto match = slot_pattern().match(line);
        if (!match.hasMatch()) {
            result.errors << QStringLiteral("格式不对：%1").arg(line);
            continue;
        }
        const int h1 = digits_value(match.captured(1)), m1 = digits_value(match.captured(2));
        const int h2 = digits_value(match.captured(3)), m2 = digits_value(match.captured(4));
        if (h1 > 23 || h2 > 23 || m1 > 59 || m2 > 59) {
            result.errors << QStringLiteral("时间越界：%1").arg(line);
            continue;
        }
        if (h2 * 60 + m2 <= h1 * 60 + m1) {
            result.errors << QStringLiteral("结束时间必须晚于开始时间：%1").arg(line);
            continue;
        }
        slot_list.push_back(Json{{"start", hhmm(h1, m1).toStdString()}, {"end", hhmm(h2, m2).toStdString()}});
    }
    std::stable_sort(slot_list.begin(), slot_list.end(), [](const Json& a, const Json& b) {
        return a["start"].get_ref<const std::string&>() < b["start"].get_ref<const std::string&>();
    });
    for (Json& slot : slot_list)
        result.slot_list.push_back(std::move(slot));
    return result;
}

QString slots_text(const Json& slot_list)
{
    QStringList lines;
    if (slot_list.is_array()) {
        for (const Json& slot : slot_list)
            lines << time_slots_detail::member_text(slot, "start") + QLatin1Char('-')
                    + time_slots_detail::member_text(slot, "end");
    }
    return lines.join(QLatin1Char('\n'));
}

int _mins(const QString& hhmm)
{
    const QStringList parts = hhmm.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return -1;
    const auto hours = read_decimal_integer(parts[0]);
    const auto minutes = read_decimal_integer(parts[1]);
    if (!hours || !minutes)
        return -1;
    constexpr long long bound = 1LL << 30;
    const long long value = std::clamp(*hours, -bound, bound) * 60 + std::clamp(*minutes, -bound, bound);
    return value < 0 ? -1 : static_cast<int>(std::min<long long>(value, 1LL << 30));
}

int _mins(const Json& hhmm)
{
    return hhmm.is_string() ? _mins(QString::fromStdString(hhmm.get<std::string>())) : -1;
}

double slot_minutes(const Json& slot)
{
    if (!slot.is_object())
        return 0.0;
    const int a = _mins(slot.value("start", Json()));
    const int b = _mins(slot.value("end", Json()));
    if (a < 0 || b < 0 || b <= a)
        return 0.0;
    return static_cast<double>(b - a);
}

QString format_reminder_span(const Json& sec)
{
    const int s = clamp_reminder_seconds(sec);
    return time_slots_detail::hhmm(s / 60, s % 60);
}

std::optional<int> parse_reminder_span(const QString& text)
{
    QString span = text.trimmed();
    span.replace(QChar(0xFF1A), QLatin1Char(':'));
    if (span.isEmpty())
        return std::nullopt;
    if (!span.contains(QLatin1Char(':'))) {
        const auto seconds = read_decimal_integer(span);
        if (!seconds)
            return std::nullopt;
        return clamp_reminder_seconds(Json(*seconds));
    }
    const QStringList parts = span.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return std::nullopt;
    const auto mm = read_decimal_integer(parts[0]);
    const auto ss = read_decimal_integer(parts[1]);
    if (!mm || !ss || *mm < 0 || *ss < 0 || *ss > 59)
        return std::nullopt;
    const long long total = std::min<long long>(*mm, 1LL << 40) * 60 + *ss;
    return clamp_reminder_seconds(Json(total));
}

} // namespace brindle::schedule_mode
