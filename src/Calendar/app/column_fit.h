#pragma once
// Column widths for a list whose wanted widths do not match the room it has:
// every column keeps its share of the room, none falls below a floor, and
// the widths add up to the room (unless the floors alone need more).
#include <vector>

namespace brindle {

std::vector<int> fit_column_widths(const std::vector<int>& wanted, int available, int minimum = 40);

} // namespace brindle
