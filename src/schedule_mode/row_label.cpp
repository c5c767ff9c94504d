#include "schedule_mode/row_label.h"

namespace brindle::schedule_mode {

QString trimmed_row_name(const Json& row)
{
    if (!row.is_object())
        return {};
    const auto it = row.find("name");
    if (it == row.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>()).trimmed();
}

const Json& row_day_slots(const Json& row, int weekday)
{
    static const Json none;
    if (!row.is_object())
        return none;
    const auto days = row.find("weekdays");
    if (days == row.end() || !days->is_object())
        return none;
    const auto day = days->find(std::to_string(weekday));
    return day == days->end() || !day->is_array() ? none : *day;
}

} // namespace brindle::schedule_mode
