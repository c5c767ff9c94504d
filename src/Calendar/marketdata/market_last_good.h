#pragma once
// The last good intraday series and K-lines of each request, handed out
// again while young enough when every source of a later request fails.
// In memory for the life of the process; safe on many threads (one mutex
// step per operation). Payloads are copied in and out, so nothing a caller
// does changes what another caller gets.
#include <QString>

#include <optional>

#include "Calendar/marketdata/market_types.h"

namespace brindle {

inline constexpr double MARKET_STALE_TTL_MINUTE = 1800.0;
inline constexpr double MARKET_STALE_TTL_KLINE = 7200.0;

// Keys: ("minute", key) and ("kline", key, period).
QString market_last_good_key(const QString& kind, const QString& code, const QString& period = QString());

void _market_remember(const QString& key, const IntradaySeries& payload);
void _market_remember(const QString& key, const KlineRows& payload);
// The payload when at most `ttl` seconds old (an age above `ttl` is refused).
std::optional<IntradaySeries> market_recall_series(const QString& key, double ttl);
std::optional<KlineRows> market_recall_klines(const QString& key, double ttl);

void market_last_good_reset(); // tests

} // namespace brindle
