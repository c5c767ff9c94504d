#pragma once
// The strategy rank table of a grid backtest and the side panel that holds
// it: one row per grid variant in the engine's rank order, sign colours on
// the return and Sharpe columns, the user's own variant starred and bold;
// the panel is then fitted to the table's content width.
#include <optional>

#include "Calendar/core/json_io.h"

class QSplitter;
class QTableWidget;
class QWidget;

namespace brindle {

// Empties the table (release_table_items) and fills it from the strategy
// records, all with the table's signals blocked, so neither step reaches
// the current-cell slot. Returns the row to select: the first variant
// flagged `user`, else 0; -1 for no strategies. Throws
// std::invalid_argument for a figure that is not a number.
int bt_fill_rank_table(QTableWidget* table, const Json& strategies);

// Sizes the columns to their content (the last one back to 76 px) and gives
// sum + 28 px within 160…480 as the side panel's minimum width, which it
// returns. nullopt when a widget is missing or fitting failed (logged).
std::optional<int> bt_fit_rank_width(QTableWidget* rank, QWidget* side);

// Gives the side panel (splitter pane 1) exactly `side_w` (300 when unset),
// the difference going to the result area (pane 0, at least 200 px).
void _bt_apply_side_width(QSplitter* body, std::optional<int> side_w);

} // namespace brindle
