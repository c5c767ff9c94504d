#include "Calendar/core/repeat_dates.h"

#include "Calendar/core/date_text.h"
#include "Calendar/core/json_values.h"

#include <stdexcept>

namespace brindle {
namespace {

QDate parse_or_throw(const QString& text, const char* what)
{
    const auto date = parse_ymd(text);
    if (!date)
        throw std::invalid_argument(std::string(what) + " is not a date: " + text.toStdString());
    return *date;
}

// The parsed rule: the dates it can produce lie in [start, last].
struct Rule {
    QDate start;
    QDate last;
    QString type;
    std::optional<long long> value;
};

Rule parse_rule(const QString& start_date, const QString& repeat_type, const Json& repeat_value,
                const QString& end_date)
{
    Rule rule;
    rule.start = parse_or_throw(start_date, "start date");
    rule.last = rule.start.addYears(kRepeatSpanYears);
    if (!end_date.isEmpty())
        rule.last = std::min(rule.last, parse_or_throw(end_date, "end date"));
    rule.type = repeat_type;
    rule.value = json_whole_number(repeat_value);
    if (repeat_type == QLatin1String("daily") && !rule.value)
        throw std::invalid_argument("daily step is not a whole number");
    if (repeat_type == QLatin1String("monthly_by_date") && !rule.value)
        rule.value = rule.start.day();
    return rule;
}

bool valid_value(const Rule& rule)
{
    const long long v = *rule.value;
    if (rule.type == QLatin1String("daily"))
        return v >= 1;
    if (rule.type == QLatin1String("weekly"))
        return v >= 0 && v <= 6;
    if (rule.type == QLatin1String("monthly_by_date"))
        return v >= 1 && v <= 31;
    return false;
}

class Expansion {
public:
    Expansion(const QDate& last, std::optional<int> max_count) : last_(last), max_count_(max_count.value_or(0)) {}

    // The stop tests made at the top of every step, end first.
    bool stop(const QDate& candidate) const
    {
        return candidate > last_ || (max_count_ > 0 && steps_ >= max_count_);
    }
    void counted_step() { ++steps_; }
    void add(const QDate& date) { dates.push_back(format_ymd(date)); }

    std::vector<QString> dates;

private:
    QDate last_;
    int max_count_;
    int steps_ = 0;
};

} // namespace

std::vector<QString> get_repeat_dates(const QString& start_date, const QString& repeat_type,
                                      const Json& repeat_value, const QString& end_date,
                                      std::optional<int> max_count, std::optional<QDate> horizon)
{
    if (repeat_type == QLatin1String("none") || start_date.isEmpty())
        return {start_date};
    Rule rule = parse_rule(start_date, repeat_type, repeat_value, end_date);
    if (end_date.isEmpty() && horizon)
        rule.last = std::min(rule.last, *horizon);
    if (!rule.value || !valid_value(rule))
        return {};

    Expansion run(rule.last, max_count);
    const long long value = *rule.value;
    if (rule.type == QLatin1String("daily")) {
        for (QDate day = rule.start; !run.stop(day); day = day.addDays(value)) {
            run.add(day);
            run.counted_step();
        }
    } else if (rule.type == QLatin1String("weekly")) {
        for (QDate day = rule.start; !run.stop(day);) {
            if (weekday_mon0(day) == value) {
                run.add(day);
                day = day.addDays(7);
            } else {
                day = day.addDays(1);
            }
            run.counted_step();
        }
    } else {
        int year = rule.start.year();
        int month = rule.start.month();
        for (;;) {
            const QDate day(year, month, static_cast<int>(value));
            if (++month > 12) {
                month = 1;
                ++year;
            }
            if (!day.isValid())
                continue;  // a month without that day is passed over uncounted
            if (run.stop(day))
                break;
            if (day >= rule.start)
                run.add(day);
            run.counted_step();
        }
    }
    return std::move(run.dates);
}

bool repeat_dates_contain(const QString& start_date, const QString& repeat_type, const Json& repeat_value,
                          const QString& end_date, const QString& date_text)
{
    if (repeat_type == QLatin1String("none") || start_date.isEmpty())
        return date_text == start_date;
    const Rule rule = parse_rule(start_date, repeat_type, repeat_value, end_date);
    if (!rule.value || !valid_value(rule))
        return false;
    const auto day = parse_ymd(date_text);
    // Produced dates are always zero-padded, so "2025-1-5" is never one of them.
    if (!day || format_ymd(*day) != date_text || *day < rule.start || *day > rule.last)
        return false;
    const long long value = *rule.value;
    if (rule.type == QLatin1String("daily"))
        return rule.start.daysTo(*day) % value == 0;
    if (rule.type == QLatin1String("weekly"))
        return weekday_mon0(*day) == value;
    return day->day() == value;
}

} // namespace brindle
