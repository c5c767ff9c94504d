#include "schedule_mode/width_budget.h"

#include <gtest/gtest.h>

using namespace brindle::schedule_mode;

namespace {

struct BudgetCase {
    const char* what;
    WidthBudgetInput in;
    ColumnWidths expected;
};

TEST(WidthBudget, FitsCompressesAndFloorsTheFittedColumns)
{
    const BudgetCase cases[] = {
        {"ideal widths that fit stay", {{{0, 100}, {1, 120}}, {}, 500, 800, 60}, {{0, 100}, {1, 120}}},
        {"no budget keeps the ideal widths", {{{0, 100}, {1, 120}}, {}, 5000, 0, 60}, {{0, 100}, {1, 120}}},
        {"floors that do not fit: every column at its floor",
         {{{0, 100}, {1, 120}, {2, 50}}, {{1, 90}}, 600, 700, 60},
         {{0, 60}, {1, 90}, {2, 50}}},
        // 10 px over with 100 px of room above the floors: each gives 10 %
        // of its room; 100.5 and 149.5 round to the even 100 and 150.
        {"compression takes the same share, halves to even",
         {{{0, 105}, {1, 155}}, {{1, 100}}, 100, 350, 60},
         {{0, 100}, {1, 150}}},
        {"the last pixel comes off the widest, lowest column first on ties",
         {{{3, 100}, {5, 100}}, {}, 0, 199, 60},
         {{3, 99}, {5, 100}}},
        {"a weekday floor above the ideal width is capped by it",
         {{{2, 70}, {7, 200}}, {{2, 110}}, 0, 230, 60},
         {{2, 70}, {7, 160}}},
    };
    for (const BudgetCase& c : cases)
        EXPECT_EQ(apply_width_budget(c.in), c.expected) << c.what;
}

TEST(WidthBudget, TheBudgetPrefersALaidOutViewport)
{
    EXPECT_EQ(budget_width(1351, 1460), 1349);
    EXPECT_EQ(budget_width(500, 1400), 1358);
    EXPECT_EQ(budget_width(0, 0), 1358);
    EXPECT_EQ(budget_width(100, 200), 240);
}

} // namespace
