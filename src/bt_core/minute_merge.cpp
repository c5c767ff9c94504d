#include "bt_core/minute_merge.h"

#include <map>
#include <stdexcept>

#include "bt_core/bar_data_error.h"
#include "bt_core/exact_numbers.h"
#include "bt_core/session_clock.h"

namespace brindle::bt {

namespace {

int merge_interval(const std::string& frequency)
{
    const std::string number = frequency.substr(0, frequency.size() - 1);
    std::size_t used = 0;
    int n = 0;
    try {
        n = std::stoi(number, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (number.empty() || used != number.size() || n <= 0)
        throw std::invalid_argument("无效的分钟周期：" + frequency);
    return n;
}

} // namespace

SharedBars _merge_minutes_to_period(const SharedBars& minute_data, const std::string& frequency,
                                    const std::string& code)
{
    if (!minute_data || minute_data->empty() || frequency == "1m")
        return minute_data;
    const int n = merge_interval(frequency);

    std::map<std::pair<std::int64_t, int>, std::vector<const BarRecord*>> buckets;
    for (const BarRecord& row : *minute_data) {
        if (row.date < 10000000000000LL)
            continue;
        const std::int64_t day = row.date / 1000000;
        const int hour = static_cast<int>(row.date / 10000 % 100);
        const int minute = static_cast<int>(row.date / 100 % 100);
        const auto elapsed = _trading_elapsed(hour * 60 + minute);
        if (!elapsed)
            continue;
        const int end = *elapsed <= 0 ? n : ((*elapsed - 1) / n + 1) * n;
        buckets[{day, end}].push_back(&row);
    }

    auto merged = std::make_shared<BarList>();
    merged->reserve(buckets.size());
    BarNumber previous_close;
    for (const auto& [key, rows] : buckets) {
        const BarRecord& first = *rows.front();
        const BarRecord& last = *rows.back();
        BarRecord bar;
        const int end_minute = _elapsed_to_minute_of_day(key.second);
        bar.date = key.first * 1000000 + (end_minute / 60) * 10000 + (end_minute % 60) * 100;
        if (!first.open)
            throw BarDataError::missing(code, first.date, "开盘价");
        bar.open = first.open;
        NeumaierSum volume;
        NeumaierSum amount;
        bool integral = true;
        for (const BarRecord* row : rows) {
            if (row->high && (!bar.high || *row->high > *bar.high))
                bar.high = row->high;
            if (row->low && (!bar.low || *row->low < *bar.low))
                bar.low = row->low;
            volume.add(row->volume.value_or(0.0));
            amount.add(row->amount.value_or(0.0));
            integral = integral && (!row->volume || row->volume_is_integer);
        }
        if (!bar.high)
            throw BarDataError::missing(code, last.date, "最高价");
        if (!bar.low)
            throw BarDataError::missing(code, last.date, "最低价");
        bar.close = last.close;
        bar.volume = volume.total();
        bar.volume_is_integer = integral;
        bar.amount = amount.total();
        bar.pre_close = previous_close ? previous_close : (first.pre_close ? first.pre_close : first.open);
        if (bar.pre_close && *bar.pre_close != 0.0)
            bar.pct_chg = round_half_even((bar.close - *bar.pre_close) / *bar.pre_close * 100.0, 3);
        previous_close = bar.close;
        merged->push_back(std::move(bar));
    }
    return merged;
}

} // namespace brindle::bt
