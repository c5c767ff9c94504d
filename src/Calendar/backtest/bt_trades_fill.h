#pragma once
// The trades table of the backtest page: one row per trade of the shown
// strategy, every stock together, with the running holding of the traded
// code and, for grid runs, cash, total assets and position share after the
// trade. Buy rows are red, sell rows green.
#include <vector>

#include "Calendar/core/json_io.h"

class QTableWidget;

namespace brindle {

// Fills `table` (its 12 columns and headers set by the page) in place from
// the trade records, 8-field (indicator) or 12-field (grid) lists; a record
// of fewer than 8 fields is skipped. Returns the widest text of every
// column, headers included, in pixels of the table's font.
std::vector<int> _bt_fill_trades(QTableWidget* table, const Json& trades);

} // namespace brindle
