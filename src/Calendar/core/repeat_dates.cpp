#include "Calendar/core/repeat_dates.h"

namespace brindle {

std::vector<QString> get_repeat_dates(const QString& start_date, const QString& repeat_type, const Json& repeat_value,
                                      const QString& end_date, std::optional<int> max_count,
                                      std::optional<QDate> horizon)
{
    return RepeatRule(start_date, repeat_type, repeat_value, end_date).dates(max_count, horizon);
}

bool repeat_dates_contain(const QString& start_date, const QString& repeat_type, const Json& repeat_value,
                          const QString& end_date, const QString& date_text)
{
    return RepeatRule(start_date, repeat_type, repeat_value, end_date).contains(date_text);
}

} // namespace brindle
