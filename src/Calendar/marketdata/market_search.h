#pragma once
// Instrument search: the built-in index-futures contracts that match the
// keyword (no network), then the suggestions of the Tencent search service
// (one request). Blocks the calling thread; transport errors pass on.
#include <QString>

#include <vector>

#include "Calendar/marketdata/market_types.h"

namespace brindle {

struct MarketFuture {
    QString key;
    QString code;
    QString name;
    std::vector<QString> aliases; // lower case
};

// The four continuous stock-index futures contracts.
const std::vector<MarketFuture>& market_futures();

std::vector<SearchHit> _market_futures_search_hits(const QString& kw);
std::vector<SearchHit> market_fetch_search(const QString& kw);

// UTF-8 bytes percent-encoded; letters, digits and "_.-~/" stay.
QString market_percent_encode(const QString& text);
// Backslash escapes (\uXXXX, \UXXXXXXXX, \xHH, octal, \\ and the one-letter
// ones) decoded in `text`; other characters, and escapes that are not
// well-formed, stay as they are.
QString market_decode_escapes(const QString& text);

} // namespace brindle
