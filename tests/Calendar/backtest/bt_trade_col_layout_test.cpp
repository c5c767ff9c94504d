#include "Calendar/backtest/bt_trade_col_layout.h"

#include <gtest/gtest.h>

using namespace brindle;

namespace {

struct WidthCase {
    int vw;
    std::vector<double> ratios;
    std::vector<int> floors;
    std::vector<int> want;
};

TEST(BtTradeColLayout, WidthsFollowRatiosAboveTheFloors)
{
    const std::vector<int> mins = bt_trade_min_widths();
    const std::vector<double> defaults = bt_default_trade_ratios();
    const WidthCase cases[] = {
        {1400, defaults, mins, {69, 128, 108, 89, 118, 113, 128, 155, 108, 128, 128, 128}},
        {1136, defaults, mins, mins},
        {900, defaults, mins, mins}, // narrower: the floors, and the table scrolls
        {200, {0.5, 0.3, 0.2}, {50, 50, 50}, {92, 58, 50}},
        {140, {0.5, 0.3, 0.2}, {50, 50, 50}, {50, 50, 50}},
        {300, {0.5, 0.3, 0.1}, {50, 50, 50}, {160, 90, 50}},
        {302, {0.25, 0.25, 0.25, 0.25}, {50, 50, 50, 50}, {74, 76, 76, 76}},
    };
    for (const WidthCase& c : cases)
        EXPECT_EQ(bt_trade_col_widths(c.vw, c.ratios, c.floors), c.want) << c.vw;
}

TEST(BtTradeColLayout, NothingToLayOut)
{
    EXPECT_TRUE(bt_trade_col_widths(0, {0.5, 0.5}, {50, 50}).empty());
    EXPECT_TRUE(bt_trade_col_widths(-3, {0.5, 0.5}, {50, 50}).empty());
    EXPECT_TRUE(bt_trade_col_widths(400, {0.5}, {50, 50}).empty());
}

TEST(BtTradeColLayout, SavedRatiosAndContentFloors)
{
    const std::vector<double> defaults = bt_default_trade_ratios();
    ASSERT_EQ(defaults.size(), 12u);
    EXPECT_DOUBLE_EQ(defaults[0], 56.0 / 1136.0);
    Json twelve = Json::array();
    for (int i = 0; i < 12; ++i)
        twelve.push_back(i == 3 ? 0.001 : 0.08);
    const std::vector<double> saved = bt_trade_ratios_from_config(twelve);
    EXPECT_DOUBLE_EQ(saved[3], 0.01);
    EXPECT_DOUBLE_EQ(saved[0], 0.08);
    twelve[5] = "0.1";
    EXPECT_EQ(bt_trade_ratios_from_config(twelve), defaults);
    EXPECT_EQ(bt_trade_ratios_from_config(Json::array({0.5, 0.5})), defaults);
    EXPECT_EQ(bt_trade_ratios_from_config(nullptr), defaults);

    const std::vector<int> floors = bt_trade_content_floors({30, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 500}, 13);
    EXPECT_EQ(floors[0], 58); // text + 28 beats 56
    EXPECT_EQ(floors[1], 128);
    EXPECT_EQ(floors[2], 88);   // minimum width beats 28
    EXPECT_EQ(floors[12], 528); // past the list: 80 or the text
}

} // namespace
