#include "bt_core/grid_timeline.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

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

// A code's bars in day and time order, every one on a trading day: the
// list itself when it is so already (equal times keep their order).
SharedBars ordered_bars(const SharedBars& bars)
{
    if (!bars)
        return std::make_shared<const BarList>();
    const auto key = [](const BarRecord& bar) { return std::pair(grid_bar_day(bar.date), grid_bar_time(bar.date)); };
    bool in_order = true;
    std::pair<std::int64_t, std::int64_t> previous{1, 0};
    for (const BarRecord& bar : *bars) {
        const auto current = key(bar);
        if (current.first == 0 || current < previous) {
            in_order = false;
            break;
        }
        previous = current;
    }
    if (in_order)
        return bars;
    struct Placed {
        std::pair<std::int64_t, std::int64_t> key;
        const BarRecord* bar;
    };
    std::vector<Placed> placed;
    for (const BarRecord& bar : *bars)
        if (grid_bar_day(bar.date) != 0)
            placed.push_back({key(bar), &bar});
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.key < b.key; });
    auto copy = std::make_shared<BarList>();
    copy->reserve(placed.size());
    for (const Placed& p : placed)
        copy->push_back(*p.bar);
    return copy;
}

bool above_zero(double value)
{
    return std::isfinite(value) && value > 0;
}

GridEvent event_of(const BarRecord& bar, std::size_t code, std::int64_t day)
{
    GridEvent event{bar.high.value(), bar.low.value(), static_cast<std::int32_t>(code),
                    grid_day_time_key(grid_bar_time(bar.date), day)};
    const bool priced = above_zero(bar.open.value_or(0.0)) || above_zero(bar.close);
    if (!priced || !std::isfinite(event.high) || !std::isfinite(event.low))
        event.high = event.low = std::numeric_limits<double>::quiet_NaN();
    return event;
}

} // namespace

int decimal_length(std::int64_t value)
{
    if (value < 10)
        return 1;
    // 1233 / 4096 is just above log10(2): the guess is the digit count of
    // the smallest number with as many bits, one short at most.
    const int guess = (std::bit_width(static_cast<std::uint64_t>(value)) * 1233) >> 12;
    return guess + (value >= kPowersOfTen[guess] ? 1 : 0);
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
    for (const auto& [code, bars] : stock_bars) {
        codes_.push_back(code);
        finest_.push_back(bars);
        ordered_.push_back(ordered_bars(bars));
        for (const BarRecord& bar : *ordered_.back())
            if (days_.empty() || days_.back() != grid_bar_day(bar.date))
                days_.push_back(grid_bar_day(bar.date));
    }
    // Eight-digit days: numeric order is the text order of the day keys.
    std::sort(days_.begin(), days_.end());
    days_.erase(std::unique(days_.begin(), days_.end()), days_.end());

    std::size_t bar_count = 0;
    code_day_begin_.resize(codes_.size());
    for (std::size_t c = 0; c < codes_.size(); ++c) {
        const BarList& bars = *ordered_[c];
        std::vector<std::size_t>& begin = code_day_begin_[c];
        begin.reserve(days_.size() + 1);
        std::size_t i = 0;
        for (const std::int64_t day : days_) {
            begin.push_back(i);
            while (i < bars.size() && grid_bar_day(bars[i].date) == day)
                ++i;
        }
        begin.push_back(bars.size());
        bar_count += bars.size();
    }

    event_begin_.reserve(days_.size() + 1);
    events_.reserve(bar_count);
    std::vector<std::size_t> code_ends;
    for (std::size_t d = 0; d < days_.size(); ++d) {
        event_begin_.push_back(events_.size());
        code_ends.clear();
        for (std::size_t c = 0; c < codes_.size(); ++c) {
            const BarList& bars = *ordered_[c];
            for (std::size_t i = code_day_begin_[c][d]; i < code_day_begin_[c][d + 1]; ++i)
                events_.push_back(event_of(bars[i], c, days_[d]));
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

std::span<const BarRecord> GridTimeline::day_bars(std::size_t code, std::size_t day_index) const
{
    const std::vector<std::size_t>& begin = code_day_begin_[code];
    return {ordered_[code]->data() + begin[day_index], begin[day_index + 1] - begin[day_index]};
}

long GridTimeline::day_index(std::int64_t day) const
{
    const auto it = std::lower_bound(days_.begin(), days_.end(), day);
    return it != days_.end() && *it == day ? static_cast<long>(it - days_.begin()) : -1;
}

} // namespace brindle::bt
