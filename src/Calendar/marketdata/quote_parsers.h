#pragma once
// Real-time quote answers of the Tencent, EastMoney, Sina and Sina futures
// services turned into quote maps keyed as each answer names the
// instrument. Each gives nullopt when the answer held no usable quote; only
// the EastMoney parser throws (std::runtime_error), for text that is not
// the expected JSON.
#include <QString>

#include <optional>

#include "Calendar/marketdata/market_types.h"

namespace brindle {

std::optional<QuoteMap> _parse_quotes_tencent(const QString& raw);
std::optional<QuoteMap> _parse_quotes_em(const QString& raw);
std::optional<QuoteMap> _parse_quotes_sina(const QString& raw);
std::optional<QuoteMap> _parse_quotes_sina_futures(const QString& raw);

// The record of an instrument without a price: "停牌" and "--" elsewhere.
QuoteRecord market_suspended_quote(const QString& name, const QString& code);

} // namespace brindle
