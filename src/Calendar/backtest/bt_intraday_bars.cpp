#include "Calendar/backtest/bt_intraday_bars.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string_view>

namespace brindle {

namespace {

using NumberField = bt::BarNumber bt::BarRecord::*;
constexpr std::array<NumberField, 10> kNumbers = {
    &bt::BarRecord::open,   &bt::BarRecord::high,    &bt::BarRecord::low,       &bt::BarRecord::volume,
    &bt::BarRecord::amount, &bt::BarRecord::pct_chg, &bt::BarRecord::pre_close, &bt::BarRecord::turnover,
    &bt::BarRecord::pb,     &bt::BarRecord::pe_ttm};

constexpr double kAbsent = std::numeric_limits<double>::quiet_NaN();

// The first 8 characters of the date written as text, without making a
// string per bar.
struct DayPrefix {
    char text[24];
    std::size_t size = 0;

    explicit DayPrefix(std::int64_t date)
    {
        const auto end = std::to_chars(text, text + sizeof text, date).ptr;
        size = std::min<std::size_t>(8, static_cast<std::size_t>(end - text));
    }
    std::string_view view() const { return {text, size}; }
};

} // namespace

BtIntradayBars::BtIntradayBars(const bt::BarList& bars)
{
    std::vector<Run> runs;
    DayPrefix last(0);
    for (const bt::BarRecord& bar : bars) {
        const DayPrefix prefix(bar.date);
        if (runs.empty() || prefix.view() != last.view()) {
            runs.push_back({QString::fromLatin1(prefix.text, static_cast<qsizetype>(prefix.size)), &bar, 0});
            last = prefix;
        }
        ++runs.back().count;
    }
    store(std::move(runs));
}

BtIntradayBars::BtIntradayBars(const std::map<QString, bt::BarList>& by_day)
{
    std::vector<Run> runs;
    for (const auto& [key, bars] : by_day)
        if (!bars.empty())
            runs.push_back({key, bars.data(), bars.size()});
    store(std::move(runs));
}

void BtIntradayBars::store(std::vector<Run> runs)
{
    // A day met again later joins its first run, after it.
    std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.key < b.key; });
    std::size_t total = 0;
    std::array<bool, kNumberFields> present{};
    bool any_not_integer = false;
    for (const Run& run : runs) {
        total += run.count;
        for (std::size_t i = 0; i < run.count; ++i) {
            const bt::BarRecord& bar = run.first[i];
            for (std::size_t f = 0; f < kNumberFields; ++f)
                present[f] = present[f] || (bar.*kNumbers[f]).has_value();
            any_not_integer = any_not_integer || !bar.volume_is_integer;
        }
    }
    if (total > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("too many minute bars");
    dates_.reserve(total);
    closes_.reserve(total);
    for (std::size_t f = 0; f < kNumberFields; ++f)
        if (present[f])
            numbers_[f].reserve(total);
    if (any_not_integer)
        volume_not_integer_.reserve(total);
    for (const Run& run : runs) {
        if (days_.empty() || days_.back().key != run.key)
            days_.push_back({run.key, static_cast<std::uint32_t>(dates_.size()), 0});
        for (std::size_t i = 0; i < run.count; ++i) {
            const bt::BarRecord& bar = run.first[i];
            dates_.push_back(bar.date);
            closes_.push_back(bar.close);
            for (std::size_t f = 0; f < kNumberFields; ++f)
                if (present[f])
                    numbers_[f].push_back((bar.*kNumbers[f]).value());
            if (any_not_integer)
                volume_not_integer_.push_back(!bar.volume_is_integer);
        }
        days_.back().end = static_cast<std::uint32_t>(dates_.size());
    }
}

bt::BarRecord BtIntradayBars::bar_at(std::size_t i) const
{
    bt::BarRecord bar;
    bar.date = dates_[i];
    bar.close = closes_[i];
    for (std::size_t f = 0; f < kNumberFields; ++f)
        bar.*kNumbers[f] = numbers_[f].empty() ? kAbsent : numbers_[f][i];
    bar.volume_is_integer = volume_not_integer_.empty() || !volume_not_integer_[i];
    return bar;
}

bt::BarList BtIntradayBars::day(const QString& date8) const
{
    const auto it = std::lower_bound(days_.begin(), days_.end(), date8,
                                     [](const Day& d, const QString& key) { return d.key < key; });
    bt::BarList out;
    if (it == days_.end() || it->key != date8)
        return out;
    out.reserve(it->end - it->begin);
    for (std::uint32_t i = it->begin; i < it->end; ++i)
        out.push_back(bar_at(i));
    return out;
}

} // namespace brindle
