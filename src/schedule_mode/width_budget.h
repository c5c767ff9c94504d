#pragma once
// Fitting the content-fitted columns of the timetable settings table into the
// width the table has: ideal widths stay when they fit; otherwise every
// column gives up the same share of its room above its floor, and a last
// overshoot of a pixel or two comes off the widest column. Pure arithmetic,
// so the widget code only measures and applies.
#include <map>
#include <utility>
#include <vector>

namespace brindle::schedule_mode {

// (column, pixels) in the order the columns are listed.
using ColumnWidths = std::vector<std::pair<int, int>>;

struct WidthBudgetInput {
    ColumnWidths want;         // ideal widths of the fitted columns
    std::map<int, int> floors; // own floor per column; may lack columns
    int fixed_total = 0;       // summed widths of every other column
    int avail = 0;             // the budget; ≤ 0 keeps the ideal widths
    int floor_width = 0;       // the general floor (two Chinese characters)
};

// The widths to give the fitted columns, in the order of `want`.
ColumnWidths apply_width_budget(const WidthBudgetInput& in);

// Budget for a table whose viewport is `viewport_width` wide inside a dialog
// `dialog_width` wide; an unreadable width is passed as 0.
int budget_width(int viewport_width, int dialog_width);

} // namespace brindle::schedule_mode
