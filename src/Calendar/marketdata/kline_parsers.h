#pragma once
// K-line answers (Tencent row arrays, EastMoney klines, Sina objects, Sina
// futures daily JSONP) turned into KlineRows in answer order, and daily
// rows grouped into ISO weeks or calendar months. A parser gives nullopt
// when no row is left; the EastMoney and Sina parsers throw
// std::runtime_error for a body that is no JSON (EastMoney also for a
// wrong shape).
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

#include "Calendar/marketdata/market_types.h"

namespace brindle {

// `rows` is the row array picked out of a Tencent answer; never throws.
std::optional<KlineRows> _parse_kline_rows_tencent(const nlohmann::ordered_json& rows);
std::optional<KlineRows> _parse_kline_em(const QString& raw);
std::optional<KlineRows> _parse_kline_sina(const QString& raw);
std::optional<KlineRows> _parse_kline_sina_futures(const QString& raw);

// Weekly ("week": ISO week) or monthly (anything else) rows from daily
// ones, groups in first-seen order; nullopt when no date is readable.
std::optional<KlineRows> _market_aggregate_kline(const KlineRows& rows, const QString& unit);

} // namespace brindle
