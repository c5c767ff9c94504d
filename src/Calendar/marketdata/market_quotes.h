#pragma once
// Real-time quotes of a watch list: batches of 50 keys, stock keys through
// Tencent, EastMoney, then Sina (10 s per batch), index-futures keys through
// Sina futures (8 s). Blocks the calling thread; safe on many threads.
#include <QString>
#include <QStringList>

#include <optional>

#include "Calendar/marketdata/market_types.h"

namespace brindle {

inline constexpr int MARKET_QUOTE_BATCH = 50;
inline constexpr double MARKET_QUOTE_BUDGET = 10.0;
inline constexpr double MARKET_FUTURES_QUOTE_BUDGET = 8.0;
inline const char* const MARKET_NO_QUOTES_ERROR = "所有行情数据源均不可用（腾讯 / 东方财富 / 新浪）";

// The map of every key that came back, keyed as the answering service names
// the instrument (a Beijing key answered under "sz" is filed under its own
// key as well). Throws std::runtime_error(MARKET_NO_QUOTES_ERROR, followed by
// "：" and the sources' causes) when keys were given and no quote came back; an empty list gives an empty map. A
// stop flag (HttpAbortScope) ends it between batches with what it has.
QuoteMap market_fetch_quotes(const QStringList& keys, double budget = MARKET_QUOTE_BUDGET,
                             double futures_budget = MARKET_FUTURES_QUOTE_BUDGET);

std::optional<QuoteMap> _market_quotes_chain(const QStringList& batch, double budget = MARKET_QUOTE_BUDGET,
                                             double futures_budget = MARKET_FUTURES_QUOTE_BUDGET);
std::optional<QuoteMap> _market_quotes_chain_stocks(const QStringList& batch, double budget = MARKET_QUOTE_BUDGET);
std::optional<QuoteMap> _market_quotes_futures_chain(const QStringList& chunk,
                                                     double budget = MARKET_FUTURES_QUOTE_BUDGET);

} // namespace brindle
