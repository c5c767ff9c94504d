#pragma once
// Laying the trades table's columns out on the widget: the pure layout of
// bt_trade_col_layout.h applied to the table's viewport, and the ratios of
// the columns as the user left them after a drag.
#include <vector>

class QTableWidget;

namespace brindle {

// Sets every column to its layout width for the current viewport. `floors`
// of the wrong length fall back to the first n minimum widths. `resizing` is
// true while the widths are being set, so the header's sectionResized
// notifications it causes can be told from the user's drags. Never throws.
void bt_apply_trade_col_widths(QTableWidget* table, const std::vector<double>& ratios, const std::vector<int>& floors,
                               const std::vector<int>& min_widths, bool& resizing);

// Each column's current width over the sum of all (1 when the sum is 0).
std::vector<double> bt_trade_col_ratios_now(QTableWidget* table);

} // namespace brindle
