#pragma once
// The intraday series of one instrument: Tencent, its web mirror,
// EastMoney, then Sina for stocks, Sina futures alone for "nf_" keys, under
// one 12 s budget. When every source fails, the last good series of at
// most 30 minutes is handed out as a copy marked `stale`. Blocks the
// calling thread; safe on many threads; never throws for a service failure.
#include <QString>

#include <optional>

#include "Calendar/marketdata/market_chain.h"
#include "Calendar/marketdata/market_types.h"

namespace brindle {

inline constexpr double MARKET_MINUTE_BUDGET = 12.0;

std::optional<IntradaySeries> market_fetch_minute(const QString& code, double budget = MARKET_MINUTE_BUDGET);

std::optional<IntradaySeries> _tencent_minute(const QString& code, const QString& host, MarketTimePoint dl);
std::optional<IntradaySeries> _em_minute(const QString& code, MarketTimePoint dl);
std::optional<IntradaySeries> _sina_minute(const QString& code, MarketTimePoint dl);
std::optional<IntradaySeries> _sina_fut_minute(const QString& code, MarketTimePoint dl);

} // namespace brindle
