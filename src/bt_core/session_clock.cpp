#include "bt_core/session_clock.h"

#include <algorithm>
#include <map>
#include <string>

#include "bt_core/bar_data_error.h"
#include "bt_core/exact_numbers.h"

namespace brindle::bt {

std::optional<int> _trading_elapsed(int minute_of_day)
{
    if (minute_of_day >= 570 && minute_of_day <= 690)
        return minute_of_day - 570;
    if (minute_of_day == 780)
        return 121;
    if (minute_of_day > 780 && minute_of_day <= 900)
        return 120 + (minute_of_day - 780);
    return std::nullopt;
}

int _elapsed_to_minute_of_day(int elapsed)
{
    if (elapsed <= 120)
        return 570 + elapsed;
    return 780 + (std::min(elapsed, 240) - 120);
}

std::int64_t bar_day(std::int64_t date)
{
    const std::string text = std::to_string(date);
    return std::stoll(text.substr(0, 8));
}

BarList _agg_minutes_to_daily(const BarList& rows, const std::string& code)
{
    struct DayGroup {
        std::int64_t day;
        std::vector<const BarRecord*> bars;
    };
    std::vector<DayGroup> groups;
    std::map<std::int64_t, std::size_t> index_of;
    for (const BarRecord& row : rows) {
        if (row.date <= 0)
            throw BarDataError::missing(code, row.date, "日期");
        const std::int64_t day = bar_day(row.date);
        const auto [it, added] = index_of.emplace(day, groups.size());
        if (added)
            groups.push_back({day, {}});
        groups[it->second].bars.push_back(&row);
    }

    BarList days;
    days.reserve(groups.size());
    for (const DayGroup& group : groups) {
        const BarRecord& first = *group.bars.front();
        if (!first.open)
            throw BarDataError::missing(code, first.date, "开盘价");
        BarRecord daily;
        daily.date = group.day;
        daily.open = first.open;
        daily.close = group.bars.back()->close;
        NeumaierSum volume;
        bool integral = true;
        for (const BarRecord* bar : group.bars) {
            if (!bar->high)
                throw BarDataError::missing(code, bar->date, "最高价");
            if (!bar->low)
                throw BarDataError::missing(code, bar->date, "最低价");
            if (!daily.high || *bar->high > *daily.high)
                daily.high = bar->high;
            if (!daily.low || *bar->low < *daily.low)
                daily.low = bar->low;
            volume.add(bar->volume.value_or(0.0));
            integral = integral && (!bar->volume || bar->volume_is_integer);
        }
        daily.volume = volume.total();
        daily.volume_is_integer = integral;
        days.push_back(std::move(daily));
    }
    return days;
}

} // namespace brindle::bt
