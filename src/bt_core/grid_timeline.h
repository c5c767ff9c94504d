#pragma once
// The bars of a grid run laid out for the simulation: each code's bars
// grouped by trading day and put in time order, the sorted list of all
// trading days, and per day the bar events of every code ordered by time
// (equal times keep the run's code order). Built once from the run's bars
// and only read afterwards, so every variant of a sweep can share it. It
// points into the bar lists it was built from and keeps them alive.
//
// A run holds one event per bar and nothing else per bar: a code's bars in
// day and time order are read in place from its list, which is how fetched
// lists come. Only a list out of that order, or with bars on no day, is
// copied once in order.
//
// A bar's day is the first 8 digits of its date, its time the first 12
// (a date with seconds orders with its minute). A bar whose date has fewer
// than 8 digits is left out: it belongs to no trading day.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "bt_core/minute_alignment.h"

namespace brindle::bt {

// One bar of a day's events, 24 bytes: a run holds one per bar. It holds
// what most bars need, so that the replay reads one list in order; the bar
// itself is the code's bar of the day (day_bars) after those of the code's
// earlier events.
struct GridEvent {
    // The bar's high and low; NaN for a bar that trades nothing (no open
    // or close above zero, or a high or low that is absent or not finite).
    double high = 0.0;
    double low = 0.0;
    std::int32_t code = 0; // index into codes()
    // The bar's time within its day (grid_day_time_key): equal for equal
    // times, ordered as the times are.
    std::int32_t ts = 0;
};

class GridTimeline {
public:
    explicit GridTimeline(const CodeBars& stock_bars);

    const std::vector<std::string>& codes() const { return codes_; }
    // Each code's bars as handed in (null for a code without a list).
    const std::vector<SharedBars>& finest() const { return finest_; }
    // All trading days of all codes, ascending.
    const std::vector<std::int64_t>& days() const { return days_; }
    std::span<const GridEvent> events(std::size_t day_index) const;
    // The bars of one code on one day, in time order.
    std::span<const BarRecord> day_bars(std::size_t code, std::size_t day_index) const;
    // Index of a day in days(), or -1.
    long day_index(std::int64_t day) const;

private:
    std::vector<std::string> codes_;
    std::vector<SharedBars> finest_;
    std::vector<std::int64_t> days_;
    std::vector<GridEvent, BarStorage<GridEvent>> events_;
    std::vector<std::size_t> event_begin_; // days_.size() + 1 offsets
    // Per code: its bars in day and time order (its list as handed in, or
    // an ordered copy), and days_.size() + 1 offsets into them.
    std::vector<SharedBars> ordered_;
    std::vector<std::vector<std::size_t>> code_day_begin_;
};

// Digits of a positive number.
int decimal_length(std::int64_t value);
// Day and time of a bar date; the day is 0 for a date of fewer than 8 digits.
std::int64_t grid_bar_day(std::int64_t date);
std::int64_t grid_bar_time(std::int64_t date);
// A bar time of 8 to 12 digits as a key within its day: the digits after
// the day, ranked first by how many there are (a time with fewer digits is
// the smaller number).
std::int32_t grid_day_time_key(std::int64_t time, std::int64_t day);

} // namespace brindle::bt
