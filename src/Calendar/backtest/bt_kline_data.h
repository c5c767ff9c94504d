#pragma once
// The data of the K-line view of one stock, composed apart from the canvas:
// the candles to show, the stock's trades mapped onto them (each trade on
// the first candle of its day), the minute bars by day, the indicator
// curves and the chart title. Pure, no widgets.
#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "Calendar/core/json_io.h"
#include "bt_core/bar_record.h"
#include "bt_core/indicator_display.h"

namespace brindle {

// A trade placed on a candle: (bar index, date key, direction, price,
// shares, intraday index, time stamp), as the canvas takes it.
struct MappedTrade {
    int bar_index = 0;
    QString date_key;  // YYYYMMDD
    QString direction; // "B" or "S"
    Json price;        // as the record holds it
    Json shares;
    std::optional<long long> intraday_index;
    Json time_stamp; // null when the record has none
};

// Bar records as the engine writes them; entries without a numeric date or
// close are left out.
bt::BarList bt_bars_from_json(const Json& bars);

// The chart bars of a PerStockResult: `chart_bars` when not empty, else
// `bars`, else none.
const Json& bt_kline_chart_bars(const Json& per_stock);

// The trades of any record shape (per-stock 7/13 fields, combined 8/12,
// short 5/6) on the first chart bar of their day; malformed tuples, unknown
// directions and days without a bar are skipped.
std::vector<MappedTrade> bt_map_trades(const bt::BarList& chart_bars, const Json& trades);

// day -> minute bars of the record's `intraday` (empty when absent).
std::map<QString, bt::BarList> bt_intraday_from_json(const Json& intraday);

// The indicator curves of `ind_display` when it is a record, else nullopt.
std::optional<bt::IndicatorDisplaySeries> bt_display_from_json(const Json& display);

// "1分钟" … "日线" for a granularity key; empty for any other.
QString bt_gran_text(const QString& gran);

// "<label>  K线买卖点 (△红买 ▽绿卖)" plus "  数据颗粒：<text>" when the
// granularity has a name.
QString bt_kline_title(const QString& label, const QString& gran);

} // namespace brindle
