#pragma once
// The records the minute-bar popup shares with its controller: period keys
// and their availability, one trade as the popup takes it, the trade map a
// paint builds, and the geometry the last paint leaves for the mouse.
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace brindle {

// The popup's periods, in the order of its buttons.
inline const QStringList& minute_period_order()
{
    static const QStringList order{QStringLiteral("1m"), QStringLiteral("5m"), QStringLiteral("30m")};
    return order;
}

// Period key -> offered; a missing key counts as not offered.
using PeriodAvail = std::map<QString, bool>;

inline bool period_offered(const PeriodAvail& avail, const QString& key)
{
    const auto it = avail.find(key);
    return it != avail.end() && it->second;
}

// One trade as the popup places it. `ts` is the time of the engine bar that
// holds the trade in any text form ("202501020935", "2025-01-02 09:35:00");
// `idx` is that bar's position among the day's engine bars, meaningful only
// while the popup shows those very bars.
struct PopupTrade {
    QString dirc = QStringLiteral("B");
    std::optional<double> px;
    std::optional<double> sh;
    QString ts;
    std::optional<double> idx;
};

// Direction, price and shares of one placed trade.
struct TradeMark {
    QString dirc;
    std::optional<double> px;
    std::optional<double> sh;
};

// Bar index -> the marks placed on it (in trade order), and every positive
// trade price, placed or not, for the price range.
struct MinuteTradeMap {
    std::map<int, std::vector<TradeMark>> by_bar;
    std::vector<double> vals;
};

// What the last chart paint left for the mouse handlers.
struct KlLayout {
    int padL = 0;
    int chartW = 0;
    int n = 0;
    int padT = 0;
    int priceH = 0;
    double lo = 0.0;
    double hi = 0.0;
    int off = 0;
};

} // namespace brindle
