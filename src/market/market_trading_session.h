#pragma once
// Whether the A-share market trades at a local moment: weekdays that are
// neither a holiday ("休") nor a make-up working day ("班"), 09:30-11:30 and
// 13:00-15:00 at minute resolution (11:30:59 and 15:00:59 still count).
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace brindle {

// The holiday type of a "YYYY-MM-DD" date ("休", "班" or nothing); may throw,
// which counts as no holiday.
using MarketHolidayLookup = std::function<std::optional<QString>(const QString& date)>;

bool _market_trading_session(const QDateTime& now, const MarketHolidayLookup& holiday_type = {});

} // namespace brindle
