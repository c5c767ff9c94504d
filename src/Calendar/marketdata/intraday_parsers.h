#pragma once
// Intraday answers (Tencent minute query, EastMoney trends2, Sina minute
// line, Sina futures minute line) turned into one IntradaySeries: the
// minutes 09:30-15:00 in answer order with cumulative volume (hands) and
// amount (yuan). A parser gives nullopt when no usable minute is left; the
// stock parsers throw std::runtime_error for text that is no JSON or has
// the wrong shape where an object must be.
#include <QString>

#include <optional>
#include <vector>

#include "Calendar/marketdata/market_types.h"

namespace brindle {

// Per-minute increments or day totals as running totals: a list that never
// drops by more than 1e-9 is taken as totals already; otherwise negative
// increments count as 0.
std::vector<double> _market_cum(const std::vector<double>& values);
// Texts that are no number count as 0.
std::vector<double> _market_cum(const std::vector<QString>& values);

std::optional<IntradaySeries> _parse_minute_tencent(const QString& raw, const QString& code);
std::optional<IntradaySeries> _parse_minute_em(const QString& raw, const QString& code);
std::optional<IntradaySeries> _parse_minute_sina(const QString& raw, const QString& code);
std::optional<IntradaySeries> _parse_minute_sina_futures(const QString& raw);

} // namespace brindle
