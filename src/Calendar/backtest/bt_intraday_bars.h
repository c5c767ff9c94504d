#pragma once
// The finest bars of the stock on the K-line view, grouped by trading day,
// for the minute popup. A minute run's shown stock keeps about 117,000 of
// them for as long as its result is on screen, so they are held in columns:
// dates and closes always, each other number only when some bar has it, no
// per-bar record. A day's bars come back as ordinary bar records when the
// popup asks for that day.
//
// A bar's day is the first 8 characters of its date written as text; the
// bars of a day keep the order they were given in, and days are in the
// text order of their keys.
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "bt_core/bar_record.h"

namespace brindle {

class BtIntradayBars {
public:
    BtIntradayBars() = default;
    explicit BtIntradayBars(const bt::BarList& bars);
    explicit BtIntradayBars(const std::map<QString, bt::BarList>& by_day);

    bool empty() const { return days_.empty(); }
    std::size_t day_count() const { return days_.size(); }
    std::size_t bar_count() const { return dates_.size(); }
    // The day's bars, empty for a day without any.
    bt::BarList day(const QString& date8) const;

private:
    static constexpr std::size_t kNumberFields = 10;
    struct Day {
        QString key;
        std::uint32_t begin = 0;
        std::uint32_t end = 0;
    };
    // Consecutive bars of one day, as found in the input.
    struct Run {
        QString key;
        const bt::BarRecord* first = nullptr;
        std::size_t count = 0;
    };

    void store(std::vector<Run> runs);
    bt::BarRecord bar_at(std::size_t i) const;

    std::vector<Day> days_;
    std::vector<std::int64_t> dates_;
    std::vector<double> closes_;
    // A column stays empty while no bar has the number.
    std::array<std::vector<double>, kNumberFields> numbers_;
    // Empty while every volume is written as an integer.
    std::vector<bool> volume_not_integer_;
};

} // namespace brindle
