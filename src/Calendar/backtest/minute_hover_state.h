#pragma once
// The controller's context of the hovered candle and the pure steps that
// build it from the K-line chart: the periods a granularity offers, the
// candle's trades with their own times, the day's engine bars in time order
// and the reference close.
#include <QString>

#include <optional>
#include <utility>
#include <vector>

#include "Calendar/backtest/minute_popup_types.h"
#include "bt_core/bar_record.h"

namespace brindle {

struct MinuteHoverState {
    QString code;  // quote key such as "sz000001"
    QString date8; // trading day YYYYMMDD
    std::optional<double> pre;
    QString gran;      // "1m", "5m", "15m", "30m", "60m", "1d" or empty
    bt::BarList local; // the day's engine bars at `gran`, in time order
    std::vector<PopupTrade> trades;
    PeriodAvail avail;
    bool probe = false; // `avail` is provisional: an empty fetch steps down
};

struct PeriodOffer {
    PeriodAvail avail;
    bool probe = false;
};

// The periods offered for a backtest granularity, and whether that offer
// is provisional.
PeriodOffer _bt_period_offer(const QString& gran);

// The first period shown: the remembered one where it is offered, else the
// first offered in button order ("1m" when none is).
QString _bt_first_freq(const PeriodAvail& avail, const QString& remembered);

// One side of a candle's trades as the K-line chart stores them.
struct CandleSideTrades {
    struct Entry {
        std::optional<double> px;
        std::optional<double> shares;
    };
    std::vector<Entry> trades;
    std::vector<std::optional<int>> intraday; // parallel to trades, or not used
    std::vector<QString> dts;                 // YYYYMMDDHHMM, parallel, or not used
};

struct HoverTrade {
    QString dirc;
    std::optional<double> px;
    std::optional<double> shares;
    std::optional<int> intraday_idx;
    QString dt;
};

// Every buy of the candle, then every sell; a side's index or time list is
// used only when it is exactly as long as its trade list.
std::vector<HoverTrade> _bt_hover_trades(const CandleSideTrades& buys, const CandleSideTrades& sells);

// The day's engine bars sorted (stably) by their first 12 date digits.
bt::BarList _bt_sorted_local(bt::BarList local);

// The popup's trades: each keeps its own time, else the time of its engine
// bar (the last bar for an index out of range), else none.
std::vector<PopupTrade> _bt_popup_trades(const std::vector<HoverTrade>& trades, const bt::BarList& local);

// The previous candle's positive close, else the candle's own positive
// pre_close, else nothing.
std::optional<double> _bt_reference_close(const bt::BarList& cbars, int gi);

} // namespace brindle
