#include "bt_core/grid_timeline.h"

#include <algorithm>
#include <tuple>

namespace brindle::bt {

namespace {

constexpr std::int64_t kPowersOfTen[] = {1,
                                         10,
                                         100,
                                         1000,
                                         10000,
                                         100000,
                                         1000000,
                                         10000000,
                                         100000000,
                                         1000000000,
                                         10000000000,
                                         100000000000,
                                         1000000000000,
                                         10000000000000,
                                         100000000000000,
                                         1000000000000000,
                                         10000000000000000,
                                         100000000000000000,
                                         1000000000000000000};

std::int64_t leading_digits(std::int64_t date, int keep)
{
    const int digits = brindle::bt::decimal_length(date);
    return digits > keep ? date / kPowersOfTen[digits - keep] : date;
}

struct TimelineBar {
    std::int64_t day;
    std::int64_t ts;
    const BarRecord* bar;
};
using TimelineBars = std::vector<TimelineBar, BarStorage<TimelineBar>>;

}  // namespace

int decimal_length(std::int64_t value)
{
    int digits = 1;
    while (digits < 19 && value >= kPowersOfTen[digits])
        ++digits;
    return digits;
}

std::int64_t grid_bar_day(std::int64_t date)
{
    if (date <= 0 || decimal_length(date) < 8)
        return 0;
    return leading_digits(date, 8);
}

std::int64_t grid_bar_time(std::int64_t date)
{
    return date <= 0 ? 0 : leading_digits(date, 12);
}

std::int32_t grid_day_time_key(std::int64_t time, std::int64_t day)
{
    const int extra = decimal_length(time) - 8;
    return static_cast<std::int32_t>(extra * 10000 + (time - day * kPowersOfTen[extra]));
}

GridTimeline::GridTimeline(const CodeBars& stock_bars)
{
    std::vector<TimelineBars> per_code;
    for (const auto& [code, bars] : stock_bars) {
        codes_.push_back(code);
        finest_.push_back(bars);
        TimelineBars laid;
        if (bars) {
            laid.reserve(bars->size());
            for (const BarRecord& bar : *bars)
                if (const std::int64_t day = grid_bar_day(bar.date); day != 0)
                    laid.push_back({day, grid_bar_time(bar.date), &bar});
        }
        // Grouped by day, each day in time order; equal times keep input
        // order. Fetched bars come sorted already.
        const auto earlier = [](const TimelineBar& a, const TimelineBar& b) {
            return std::tie(a.day, a.ts) < std::tie(b.day, b.ts);
        };
        if (!std::is_sorted(laid.begin(), laid.end(), earlier))
            std::stable_sort(laid.begin(), laid.end(), earlier);
        for (std::size_t i = 0; i < laid.size(); ++i)
            if (i == 0 || laid[i].day != laid[i - 1].day)
                days_.push_back(laid[i].day);
        per_code.push_back(std::move(laid));
    }
    // Eight-digit days: numeric order is the text order of the day keys.
    std::sort(days_.begin(), days_.end());
    days_.erase(std::unique(days_.begin(), days_.end()), days_.end());

    code_bars_.resize(codes_.size());
    code_day_begin_.resize(codes_.size());
    for (std::size_t c = 0; c < codes_.size(); ++c) {
        const TimelineBars& laid = per_code[c];
        std::vector<std::size_t>& begin = code_day_begin_[c];
        begin.resize(days_.size() + 1);
        for (std::size_t d = 0; d < days_.size(); ++d)
            begin[d] = static_cast<std::size_t>(
                std::lower_bound(laid.begin(), laid.end(), days_[d],
                                 [](const TimelineBar& t, std::int64_t day) { return t.day < day; }) -
                laid.begin());
        begin[days_.size()] = laid.size();
        code_bars_[c].reserve(laid.size());
        for (const TimelineBar& t : laid)
            code_bars_[c].push_back(t.bar);
    }

    event_begin_.reserve(days_.size() + 1);
    std::size_t bar_count = 0;
    for (const auto& laid : per_code)
        bar_count += laid.size();
    events_.reserve(bar_count);
    std::vector<std::size_t> cursor(codes_.size(), 0);
    std::vector<std::size_t> code_ends;
    for (std::size_t d = 0; d < days_.size(); ++d) {
        event_begin_.push_back(events_.size());
        code_ends.clear();
        for (std::size_t c = 0; c < codes_.size(); ++c) {
            const TimelineBars& laid = per_code[c];
            std::size_t& i = cursor[c];
            while (i < laid.size() && laid[i].day == days_[d]) {
                events_.push_back({laid[i].bar, static_cast<std::int32_t>(c), grid_day_time_key(laid[i].ts, laid[i].day)});
                ++i;
            }
            code_ends.push_back(events_.size() - event_begin_.back());
        }
        // Each code's run is in time order: merging them one after the
        // other keeps code order among equal times.
        const auto day_begin = events_.begin() + static_cast<long>(event_begin_.back());
        for (std::size_t k = 1; k < code_ends.size(); ++k)
            std::inplace_merge(day_begin, day_begin + static_cast<long>(code_ends[k - 1]),
                               day_begin + static_cast<long>(code_ends[k]),
                               [](const GridEvent& a, const GridEvent& b) { return a.ts < b.ts; });
    }
    event_begin_.push_back(events_.size());
}

std::span<const GridEvent> GridTimeline::events(std::size_t day_index) const
{
    return {events_.data() + event_begin_[day_index], event_begin_[day_index + 1] - event_begin_[day_index]};
}

std::span<const BarRecord* const> GridTimeline::day_bars(std::size_t code, std::size_t day_index) const
{
    const std::vector<std::size_t>& begin = code_day_begin_[code];
    return {code_bars_[code].data() + begin[day_index], begin[day_index + 1] - begin[day_index]};
}

long GridTimeline::day_index(std::int64_t day) const
{
    const auto it = std::lower_bound(days_.begin(), days_.end(), day);
    return it != days_.end() && *it == day ? static_cast<long>(it - days_.begin()) : -1;
}

}  // namespace brindle::bt
