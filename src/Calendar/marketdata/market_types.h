#pragma once
// The records of the market data layer: quotes, intraday series, K-line
// rows and search hits, keyed by instrument key texts ("sh600519", "nf_IF0").
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace brindle {

// One real-time quote; every member but `suspended` is a display text,
// "--" when unknown.
struct QuoteRecord {
    QString name;
    QString code;
    QString price;
    QString change;
    QString pct;
    QString turnover;
    QString vrr;
    bool suspended = false;

    bool operator==(const QuoteRecord&) const = default;
};

using QuoteMap = std::map<QString, QuoteRecord>;

// One minute of the day: time "HHMM", last price, cumulative volume in
// hands, cumulative amount in yuan.
struct IntradayPoint {
    QString time;
    double price = 0;
    double volume = 0;
    double amount = 0;

    bool operator==(const IntradayPoint&) const = default;
};

struct IntradaySeries {
    // Previous close; the first price when the service gives none. Empty
    // only in a stale copy of a series that had none.
    std::optional<double> pre;
    std::vector<IntradayPoint> pts;
    // Set only on the fallback copy handed out when every source failed.
    bool stale = false;

    bool operator==(const IntradaySeries&) const = default;
};

// One bar: close comes before high and low, as the services send them.
// The date is "YYYY-MM-DD" for day, week and month bars and
// "YYYYMMDDHHMM" for minute bars.
struct KlineRow {
    QString date;
    double open = 0;
    double close = 0;
    double high = 0;
    double low = 0;
    double volume = 0;

    bool operator==(const KlineRow&) const = default;
};

using KlineRows = std::vector<KlineRow>;

struct SearchHit {
    QString key;
    QString code;
    QString name;
    QString market;

    bool operator==(const SearchHit&) const = default;
};

} // namespace brindle
