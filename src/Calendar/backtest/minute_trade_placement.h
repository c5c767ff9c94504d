#pragma once
// Puts each trade of a candle on one bar of whatever period the popup shows:
// by its own minute first, by the engine's bar index only while the bars are
// the engine's own, and by price last, spread over the bars holding that
// price (fewest marks first, then the nearest close). Pure; the GUI thread
// calls it at every paint.
#include <QString>

#include <optional>
#include <vector>

#include "Calendar/backtest/minute_popup_types.h"
#include "bt_core/bar_record.h"

namespace brindle {

// The digits 0-9 of a timestamp's text, in order.
QString _ts_digits(const QString& ts);
// The digits of a bar's date; empty for a date of 0.
QString bar_date_digits(const bt::BarRecord& bar);

// Placement by the first 12 digits: the exact minute, else the first bar at
// or after it, else the last bar; a time of fewer than 12 digits hands over
// to placement by price. nullopt when there are no bars.
std::optional<int> _bar_index_at(const bt::BarList& bars, const QString& ts, std::optional<double> price = std::nullopt,
                                 const std::map<int, std::vector<TradeMark>>* used = nullptr);
// The candidate bar (low - 1e-6 <= price <= high + 1e-6) with the fewest
// marks in `used`, then the nearest close; earlier bars win ties.
std::optional<int> _bar_index_price(const bt::BarList& bars, std::optional<double> price,
                                    const std::map<int, std::vector<TradeMark>>* used = nullptr);
// The marks of every trade over the whole day, and the positive prices.
MinuteTradeMap _build_trade_map(const bt::BarList& bars, const std::vector<PopupTrade>& trades, bool idx_valid);

} // namespace brindle
