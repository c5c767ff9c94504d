#pragma once
// The trades table of the backtest page: one row per trade of the shown
// strategy, every stock together, with the running holding of the traded
// code and, for grid runs, cash, total assets and position share after the
// trade. Buy rows are red, sell rows green.
#include <QHash>
#include <QPointer>
#include <QTableWidget>
#include <memory>
#include <vector>

#include "Calendar/core/json_io.h"

namespace brindle {

class BtTradesWidthMemo;

// One fill of the trades table, done a slice of rows at a time so that a
// large strategy never holds the GUI thread for long. The table gets its
// row count at once; `fill_rows` writes the next rows. The trade records
// must outlive the fill (the caller keeps what holds them alive).
class BtTradesFill {
public:
    BtTradesFill(QTableWidget* table, const Json& trades);
    ~BtTradesFill();
    BtTradesFill(const BtTradesFill&) = delete;
    BtTradesFill& operator=(const BtTradesFill&) = delete;

    // Writes up to `count` more rows; true once every row is written (or
    // the table is gone).
    bool fill_rows(int count);
    bool finished() const;
    // The widest text of every column so far, headers included.
    const std::vector<int>& widths() const { return widths_; }

private:
    QPointer<QTableWidget> table_;
    std::vector<const Json*> rows_;
    std::size_t next_ = 0;
    std::vector<int> widths_;
    std::vector<BtTradesWidthMemo> memos_;
    QHash<QString, double> hold_;
};

// Fills `table` (its 12 columns and headers set by the page) in place from
// the trade records, 8-field (indicator) or 12-field (grid) lists; a record
// of fewer than 8 fields is skipped. Returns the widest text of every
// column, headers included, in pixels of the table's font.
std::vector<int> _bt_fill_trades(QTableWidget* table, const Json& trades);

} // namespace brindle
