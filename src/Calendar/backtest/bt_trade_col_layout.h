#pragma once
// The column layout of the trades table as a pure function: the viewport
// width is shared out by the remembered ratios, no column goes below its
// floor, and only the part above the floors is squeezed when the ratio
// targets do not fit. The widths then add up to the viewport exactly, unless
// the floors alone are wider (the table scrolls).
#include <vector>

#include "Calendar/core/json_io.h"

namespace brindle {

// Fixed minimum widths of the 12 columns (序号 … 仓位%), 1136 px in all.
const std::vector<int>& bt_trade_min_widths();

// Ratios when nothing usable is saved: each minimum width over their sum.
std::vector<double> bt_default_trade_ratios();

// The saved `bt_trade_col_ratios`: a list of exactly 12 numbers, each
// raised to at least 0.01; anything else gives the default ratios.
std::vector<double> bt_trade_ratios_from_config(const Json& saved);

// Floors of a fill: per column the larger of its minimum width (80 past the
// list) and the widest text + 28.
std::vector<int> bt_trade_content_floors(const std::vector<int>& text_widths, int column_count);

// Column widths for viewport width `vw`; n = floors.size(). Empty (leave the
// table as it is) when vw <= 0 or the ratios are not n long.
std::vector<int> bt_trade_col_widths(int vw, const std::vector<double>& ratios, const std::vector<int>& floors);

} // namespace brindle
