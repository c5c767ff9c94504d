#pragma once
// The records a grid backtest hands to the backtest page: the 8-field
// working entry of each trade, the per-code result with its 13-field
// trades, the 12-field combined trades with the pool snapshot after each
// trade, the strategy record of one variant and the variant itself.
//
// Records share bars instead of copying them: a code's chart bars are one
// list for every strategy of a run, and `intraday` is read from the run's
// own bar list when it is written out. Nothing here is changed after the
// simulation that made it has returned, so the page may read a result from
// any one thread. to_json writes the key orders and field orders the page
// reads (integers as integers, numbers as doubles).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "bt_core/bar_record.h"

namespace brindle::bt {

class GridTimeline;

// One trade as the simulation records it (StockTradeEntry).
struct StockTradeEntry {
    std::int64_t day = 0; // YYYYMMDD
    int intraday_idx = 0;
    std::string dir;    // "B" or "S"
    double price = 0.0; // 3 places
    long long shares = 0;
    double amount = 0.0; // 2 places; a sell's is net of the fee
    double fee = 0.0;    // 2 places
    long long pos = 0;   // holding after the trade
};

// A run's trades are many (one list per code, for each variant): they live
// in pages the run gives back.
using StockTradeList = std::vector<StockTradeEntry, BarStorage<StockTradeEntry>>;
using TradeBarDates = std::vector<std::int64_t, BarStorage<std::int64_t>>;

// The time of a trade's bar: the bar's own date, or the day when the bar is
// not found.
struct TradeTime {
    std::optional<std::int64_t> bar_date;
    std::int64_t day = 0;
    std::string text() const;
};

struct TradeSnapshot {
    double cash = 0.0;
    double asset = 0.0;
    double total_pos = 0.0;
};

// The 13-field per-code form and, with the code, the 12-field combined form.
struct GridTrade {
    int gi = -1;
    std::string code;
    StockTradeEntry entry;
    TradeTime dt;
    std::optional<TradeSnapshot> snapshot;
};

using GridTradeList = std::vector<GridTrade, BarStorage<GridTrade>>;

// Where a trade of the combined list is kept: per_stock[code].trades[position].
struct GridTradePlace {
    std::uint32_t code = 0;
    std::uint32_t position = 0;
};

struct GridPerStock {
    std::string code;
    SharedBars chart_bars; // also the record's `bars`
    GridTradeList trades;
    // The run's bars of the code behind `intraday`; null once released.
    SharedBars intraday_source;
};

struct GridVariant {
    double grid_w = 0.0;
    double ratio = 0.0; // percent
    std::string mode;
    std::string label;
};

// "网格%.2f%%/比例%d%%", the ratio rounded half to even.
GridVariant make_grid_variant(double grid_w, double ratio, const std::string& mode);

struct GridStrategy {
    bool without_codes = false; // the reduced 10-key form
    std::vector<GridPerStock> per_stock;
    std::vector<std::int64_t> dates;
    std::vector<double> equity;
    std::vector<double> cash_series;
    // The trades of all codes in combined order, each kept once in its
    // code's list.
    std::vector<GridTradePlace, BarStorage<GridTradePlace>> combined;
    std::vector<double> cum_return;
    double total_return = 0.0;
    double annual_return = 0.0;
    double sharpe_ratio = 0.0;
    std::vector<std::pair<int, double>> yearly_dd;
    double final_cash = 0.0;
    // Added by the driver.
    std::shared_ptr<const GridVariant> params;
    std::optional<std::string> gran;

    const GridTrade& combined_trade(std::size_t i) const
    {
        return per_stock[combined[i].code].trades[combined[i].position];
    }
};

// What the simulation leaves for the record assembly.
struct GridRunOutcome {
    std::vector<SharedBars> chart_bars;       // per code
    std::vector<StockTradeList> stock_trades; // per code, in execution order
    // Beside each trade: the date of the bar it was made on, 0 for none.
    std::vector<TradeBarDates> trade_bar_dates;
    std::vector<double> equity;
    std::vector<double> cash_series;
    double cash = 0.0;
    double capital = 0.0;
};

// The reduced record of a run without codes.
GridStrategy grid_strategy_without_codes(double capital);
// Per-code and combined trades with their snapshots, and the figures.
GridStrategy assemble_grid_strategy(const GridTimeline& timeline, const GridRunOutcome& outcome);

nlohmann::ordered_json grid_variant_to_json(const GridVariant& variant);
// `with_bars` false leaves out each code's "bars", "chart_bars", "dates"
// (one per chart bar) and "intraday", for a reader that takes the bars as
// compact series instead.
nlohmann::ordered_json grid_strategy_to_json(const GridStrategy& strategy, bool with_bars = true);
// "YYYY-MM-DD" of an eight-digit day.
std::string grid_day_label(std::int64_t day);

} // namespace brindle::bt
