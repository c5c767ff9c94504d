#pragma once
// K-lines of one instrument in one of the periods "day", "week", "month",
// "m5", "m15", "m30", "m60": Tencent (new forward-adjusted endpoint, then
// the old one; the minute endpoint for minute periods), EastMoney, then
// Sina, Sina futures alone for "nf_" keys, under one 15 s budget. When every
// source fails, the last good rows of the same key and period of at most
// 2 hours are handed out unmarked. Blocks the calling thread; safe on many
// threads; never throws for a service failure or a bad argument.
#include <QString>

#include <optional>

#include "Calendar/marketdata/market_chain.h"
#include "Calendar/marketdata/market_types.h"

namespace brindle {

inline constexpr double MARKET_KLINE_BUDGET = 15.0;

// `count` nullopt (a value that is no integer) means 60; below 5 means 5.
std::optional<KlineRows> market_fetch_kline(const QString& code, std::optional<long long> count = 60,
                                            const QString& period = QStringLiteral("day"),
                                            double budget = MARKET_KLINE_BUDGET);

std::optional<KlineRows> _tencent_kline_newfq(const QString& code, const QString& period, long long count,
                                              MarketTimePoint dl);
std::optional<KlineRows> _tencent_kline_fq(const QString& code, const QString& period, long long count,
                                           MarketTimePoint dl);
std::optional<KlineRows> _tencent_kline_mkline(const QString& code, const QString& period, long long count,
                                               MarketTimePoint dl);
std::optional<KlineRows> _em_kline(const QString& code, const QString& period, long long count, MarketTimePoint dl);
std::optional<KlineRows> _sina_kline(const QString& code, const QString& period, long long count, MarketTimePoint dl);
std::optional<KlineRows> _sina_fut_kline(const QString& code, const QString& period, std::optional<long long> count,
                                         MarketTimePoint dl);

} // namespace brindle
