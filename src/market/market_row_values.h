#pragma once
// What the quote table shows of a watch item and how its rows sort: the name
// and code of the latest quote (else the item's own, else its key) and the
// numbers behind the cell texts.
#include <QChar>
#include <QString>

#include <optional>
#include <variant>

#include "Calendar/marketdata/market_types.h"
#include "market/watch_item.h"

namespace brindle {

// The number in a cell text with every `drop` removed; none when it is not a
// finite number.
std::optional<double> market_page_number(QString text, const QChar drop);
QString market_page_name(const WatchItem& w, const QuoteMap& quotes);
QString market_page_code(const WatchItem& w, const QuoteMap& quotes);

// The sort key of an item for a column: lower-cased text for 1 and 3,
// numbers for 4-8 (see the table rules), 0 otherwise.
std::variant<QString, double> market_sort_key(const WatchItem& w, const QuoteMap& quotes, int column);

} // namespace brindle
