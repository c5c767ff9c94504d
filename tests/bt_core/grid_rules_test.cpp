#include <gtest/gtest.h>

#include "bt_core/grid_rules.h"

namespace brindle::bt {
namespace {

using Values = std::vector<double>;

TEST(GridLevels, CountedFromTheReference)
{
    const GridLevels up = _grid_count_levels(10, 10.85, 0.02, true);
    ASSERT_EQ(up.count, 4);
    EXPECT_EQ(up.prices,
              (Values{10 * 1.02, 10 * 1.02 * 1.02, 10 * 1.02 * 1.02 * 1.02, 10 * 1.02 * 1.02 * 1.02 * 1.02}));
    EXPECT_NEAR(up.prices[3], 10.8243216, 1e-12);
    const GridLevels down = _grid_count_levels(10, 9.5, 0.02, false);
    EXPECT_EQ(down.count, 2);
    EXPECT_NEAR(down.prices[1], 9.604, 1e-12);
    EXPECT_EQ(_grid_count_levels(10, 10 * 1.02, 0.02, true).count, 1) << "equality counts";
    EXPECT_EQ(_grid_count_levels(10, 10.19, 0.02, true).count, 0);
    EXPECT_EQ(_grid_count_levels(10, 9, 0.02, true).count, 0);
    EXPECT_EQ(_grid_count_levels(10, 1e9, 0, true).count, 0);
    EXPECT_EQ(_grid_count_levels(0, 1e9, 0.02, true).count, 0);
    EXPECT_EQ(_grid_count_levels(10, 1e300, 0.02, true).count, 399);
    EXPECT_EQ(_grid_count_levels(10, 10.85, 0.02, true, "等比模式").prices,
              _grid_count_levels(10, 10.85, 0.02, true, "等价模式").prices);
}

TEST(GridSweeps, WidthsAndRatios)
{
    EXPECT_EQ(_grid_sweep(1, 10, 2), (Values{1, 3, 5, 7, 9, 10}));
    EXPECT_EQ(_grid_sweep(0.5, 2, 0.3), (Values{0.5, 0.8, 1.1, 1.4, 1.7, 2.0}));
    EXPECT_EQ(_grid_sweep(1.5, 3, 0.7), (Values{1.5, 2.2, 2.9, 3.0}));
    EXPECT_EQ(_grid_sweep(0.1, 1, 0.1), (Values{0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0}));
    EXPECT_EQ(_grid_sweep(3, 3, 1), (Values{3}));
    EXPECT_TRUE(_grid_sweep(5, 1, 1).empty());
    EXPECT_EQ(_grid_sweep(2, 5, 0), (Values{2}));
    EXPECT_TRUE(_grid_sweep(5, 2, 0).empty());

    EXPECT_EQ(_pct_range(5, 30, 5), (Values{5, 10, 15, 20, 25, 30}));
    EXPECT_EQ(_pct_range(6, 16, 5), (Values{6, 11, 16}));
    EXPECT_EQ(_pct_range(6, 17, 5), (Values{6, 11, 16, 17}));
    EXPECT_EQ(_pct_range(30, 5, 5), (Values{5, 10, 15, 20, 25, 30}));
    EXPECT_EQ(_pct_range(20, 10, 0), (Values{10, 20}));
    EXPECT_EQ(_pct_range(10, 10, 0), (Values{10}));
    EXPECT_EQ(_pct_range(5, 30, -5), (Values{5, 30}));
}

TEST(GridSweeps, SellSpacingAndLots)
{
    const std::pair<double, double> equal_price[] = {{2, 2.0408}, {1, 1.0101}, {5, 5.2632}, {0.5, 0.5025}, {50, 100.0},
                                                     {0, 0},      {100, 100},  {120, 120},  {-3, -3}};
    for (const auto& [buy, sell] : equal_price)
        EXPECT_EQ(_grid_sell(buy, "等价模式"), sell) << buy;
    EXPECT_EQ(_grid_sell(2, "等比模式"), 2);

    EXPECT_EQ(board_lot("688981"), 200);
    EXPECT_EQ(board_lot("sh689009"), 200);
    EXPECT_EQ(board_lot("600519.SH"), 100);
    EXPECT_EQ(board_lot(std::nullopt), 100);
    const std::tuple<double, const char*, const char*, long long> lots[] = {
        {250, "600519", "round", 200},   {350, "600519", "round", 400}, {150, "600519", "round", 200},
        {260, "600519", "round", 300},   {260, "600519", "floor", 200}, {260, "600519", "down", 200},
        {249.9, "600519", "round", 200}, {51, "600519", "round", 100},  {51, "600519", "floor", 0},
        {50, "600519", "round", 0},      {0, "600519", "round", 0},     {-5, "600519", "round", 0},
        {300, "688981", "round", 400},   {101, "689009", "round", 200}, {100, "689009", "round", 0},
    };
    for (const auto& [shares, code, mode, expected] : lots)
        EXPECT_EQ(_round_lot(shares, std::string(code), mode), expected) << shares << " " << code << " " << mode;
}

} // namespace
} // namespace brindle::bt
