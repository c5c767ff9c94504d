#include "Calendar/core/repeat_rule.h"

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

class Expansion {
public:
    Expansion(const QDate& last, std::optional<int> max_count) : last_(last), max_count_(max_count.value_or(0)) { }

    // The stop tests made at the top of every step, end first.
    bool stop(const QDate& candidate) const { return candidate > last_ || (max_count_ > 0 && steps_ >= max_count_); }
    void counted_step() { ++steps_; }
    void add(const QDate& date) { dates_.push_back(format_ymd(date)); }
    std::vector<QString> take_dates() { return std::move(dates_); }

private:
    std::vector<QString> dates_;
    QDate last_;
    int max_count_;
    int steps_ = 0;
};

} // namespace

RepeatRule::RepeatRule(const QString& start_date, const QString& repeat_type, const Json& repeat_value,
                       const QString& end_date)
    : start_text_(start_date)
{
    if (repeat_type == QLatin1String("none") || start_date.isEmpty()) {
        kind_ = Kind::Single;
        return;
    }
    start_ = parse_or_throw(start_date, "start date");
    last_ = start_.addYears(kRepeatSpanYears);
    open_end_ = end_date.isEmpty();
    if (!open_end_)
        last_ = std::min(last_, parse_or_throw(end_date, "end date"));
    const auto value = json_whole_number(repeat_value);
    if (repeat_type == QLatin1String("daily")) {
        if (!value)
            throw std::invalid_argument("daily step is not a whole number");
        if (*value >= 1)
            kind_ = Kind::Daily;
    } else if (repeat_type == QLatin1String("weekly")) {
        if (value && *value >= 0 && *value <= 6)
            kind_ = Kind::Weekly;
    } else if (repeat_type == QLatin1String("monthly_by_date")) {
        const long long day = value.value_or(start_.day());
        if (day >= 1 && day <= 31)
            kind_ = Kind::Monthly;
        value_ = day;
        return;
    }
    value_ = value.value_or(0);
}

bool RepeatRule::contains(const QString& text) const
{
    if (kind_ == Kind::Single)
        return text == start_text_;
    if (kind_ == Kind::Nothing)
        return false;
    const auto day = parse_ymd(text);
    return day && contains(*day, text, format_ymd(*day) == text);
}

bool RepeatRule::contains(const QDate& day, const QString& text, bool padded) const
{
    if (kind_ == Kind::Single)
        return text == start_text_;
    // Produced dates are always zero-padded, so "2025-1-5" is never one of them.
    if (kind_ == Kind::Nothing || !padded || day < start_ || day > last_)
        return false;
    switch (kind_) {
    case Kind::Daily:
        return start_.daysTo(day) % value_ == 0;
    case Kind::Weekly:
        return weekday_mon0(day) == value_;
    default:
        return day.day() == value_;
    }
}

std::vector<QString> RepeatRule::dates(std::optional<int> max_count, std::optional<QDate> horizon) const
{
    if (kind_ == Kind::Single)
        return {start_text_};
    if (kind_ == Kind::Nothing)
        return {};
    Expansion run(open_end_ && horizon ? std::min(last_, *horizon) : last_, max_count);
    if (kind_ == Kind::Daily) {
        for (QDate day = start_; !run.stop(day); day = day.addDays(value_)) {
            run.add(day);
            run.counted_step();
        }
    } else if (kind_ == Kind::Weekly) {
        for (QDate day = start_; !run.stop(day);) {
            if (weekday_mon0(day) == value_) {
                run.add(day);
                day = day.addDays(7);
            } else {
                day = day.addDays(1);
            }
            run.counted_step();
        }
    } else {
        int year = start_.year();
        int month = start_.month();
        for (;;) {
            const QDate day(year, month, static_cast<int>(value_));
            if (++month > 12) {
                month = 1;
                ++year;
            }
            if (!day.isValid())
                continue; // a month without that day is passed over uncounted
            if (run.stop(day))
                break;
            if (day >= start_)
                run.add(day);
            run.counted_step();
        }
    }
    return run.take_dates();
}

} // namespace brindle
