#pragma once
// The value types the backtest chart canvas takes and keeps: series with
// missing entries, the per-bar descriptions of a bar chart, a loosely typed
// trade row (its layout is told by its length) and the per-candle trade
// entry the canvas derives from it.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QString>

namespace brindle {

// One value per point or bar; nullopt (or a non-finite number) is missing.
using BtValues = std::vector<std::optional<double>>;

enum class BtChartMode { None, Line, Bar, Candle };

// One bar of a bar chart: a comparison bar (name, annual return, trade
// count) or, with `dd` set, a yearly drawdown bar (name = year).
struct BtBarMeta {
    QString name;
    std::optional<double> annual;
    std::optional<long long> trade;
    bool dd = false;
};

// The optional parts of a line or bar chart. `extra` is a second line on
// the left scale (cash), `right_series` only labels a right axis (yield in
// percent), `line2` is a line over the bars on its own right axis.
struct BtLineBarOptions {
    QString title;
    QString ylabel; // accepted, never drawn
    BtValues extra;
    BtValues line2;
    std::vector<BtBarMeta> bar_meta;
    BtValues right_series;
};

// One field of a trade row as the producers hand it over: absent, whole
// number, real number or text.
using BtTradeCell = std::variant<std::monostate, long long, double, std::string>;
// A trade of any producer's layout, position 0 being the global bar index;
// the length tells where direction, price, shares, intraday position and
// time stamp sit (9+, 8, 7, 6, 5, 4; shorter rows carry no direction).
using BtTradeRow = std::vector<BtTradeCell>;

// A trade as the canvas keeps it per candle and side.
struct CandleTradeEntry {
    std::optional<double> price;
    std::optional<double> shares;
    double holding = 0.0; // running holding after this trade
    int seq = 0;          // execution order over both sides
};

// Hit rectangle of a painted candle body, in widget pixels.
struct BtBodyRect {
    double x0 = 0.0;
    double x1 = 0.0;
    int y0 = 0;
    int y1 = 0;
};

} // namespace brindle
