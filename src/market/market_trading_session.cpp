#include "market/market_trading_session.h"

#include "Calendar/core/crash_log.h"

namespace brindle {

bool _market_trading_session(const QDateTime& now, const MarketHolidayLookup& holiday_type)
{
    const QDate date = now.date();
    if (date.dayOfWeek() >= 6)
        return false;
    if (holiday_type) {
        try {
            const std::optional<QString> type = holiday_type(date.toString(QStringLiteral("yyyy-MM-dd")));
            if (type && !type->isEmpty())
                return false;
        } catch (const std::exception&) {
            // A failing lookup counts as no holiday.
            _log_exc(QStringLiteral("_market_trading_session"));
        }
    }
    const int m = now.time().hour() * 60 + now.time().minute();
    return (m >= 570 && m <= 690) || (m >= 780 && m <= 900);
}

} // namespace brindle
