#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bt_core/grid_timeline.h"

namespace brindle::bt {
namespace {

BarRecord dated(std::int64_t date, double price)
{
    BarRecord b;
    b.date = date;
    b.open = b.high = b.low = price;
    b.close = price;
    return b;
}

std::vector<std::int64_t> dates_of(std::span<const BarRecord> bars)
{
    std::vector<std::int64_t> out;
    for (const BarRecord& bar : bars)
        out.push_back(bar.date);
    return out;
}

TEST(GridTimeline, DigitCountsAtEveryPowerOfTen)
{
    std::int64_t power = 1;
    for (int digits = 1; digits <= 19; ++digits) {
        for (const std::int64_t value : {power, power + 1, power * 2 - 1, power * 9})
            EXPECT_EQ(decimal_length(value), static_cast<int>(std::to_string(value).size())) << value;
        if (digits > 1)
            EXPECT_EQ(decimal_length(power - 1), digits - 1) << power - 1;
        if (digits < 19)
            power *= 10;
    }
    EXPECT_EQ(decimal_length(INT64_MAX), 19);
    EXPECT_EQ(decimal_length(0), 1);
}

TEST(GridTimeline, ListsInOrderAreReadInPlaceOthersInOrder)
{
    // 600000 comes in order; 000001 out of order, with a bar on no day and
    // two bars of one minute (seconds apart) that keep their given order.
    const auto in_order = std::make_shared<const BarList>(
        BarList{dated(202501020930, 1), dated(202501020931, 2), dated(202501030930, 3)});
    const auto shuffled =
        std::make_shared<const BarList>(BarList{dated(20250103093105, 4), dated(20250102093000, 5), dated(2025, 6),
                                                dated(20250103093101, 7), dated(20250103093000, 8)});
    const GridTimeline timeline({{"600000", in_order}, {"000001", shuffled}, {"300750", nullptr}});

    EXPECT_EQ(timeline.days(), (std::vector<std::int64_t>{20250102, 20250103}));
    EXPECT_EQ(timeline.day_bars(0, 1).data(), in_order->data() + 2);
    EXPECT_EQ(dates_of(timeline.day_bars(1, 1)),
              (std::vector<std::int64_t>{20250103093000, 20250103093105, 20250103093101}));
    EXPECT_TRUE(timeline.day_bars(2, 0).empty());
    EXPECT_EQ(timeline.finest()[1], shuffled);

    // A day's events by time; equal times in code order.
    std::vector<std::pair<int, double>> day2;
    for (const GridEvent& event : timeline.events(1))
        day2.emplace_back(event.code, event.high);
    EXPECT_EQ(day2, (std::vector<std::pair<int, double>>{{0, 3}, {1, 8}, {1, 4}, {1, 7}}));
}

} // namespace
} // namespace brindle::bt
