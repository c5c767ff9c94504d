#include "bt_core/grid_records.h"

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "bt_core/exact_numbers.h"
#include "bt_core/grid_timeline.h"
#include "bt_core/performance_metrics.h"

namespace brindle::bt {

namespace {

using Json = nlohmann::ordered_json;

std::string record_day_text(std::int64_t date)
{
    return std::to_string(date).substr(0, 8);
}

// A trade time's number, ordered as its text: for two positive numbers of
// the same digit count the text order is the numeric order, so the texts are
// written only for the rare pair that differs in length or sign.
struct TimeOrder {
    std::int64_t value_ = 0;
    int digits_ = 0; // 0 for a number that is not positive

    explicit TimeOrder(const TradeTime& dt)
        : value_(dt.bar_date ? *dt.bar_date : dt.day), digits_(value_ > 0 ? decimal_length(value_) : 0)
    {
    }
    bool operator<(const TimeOrder& other) const
    {
        if (digits_ != 0 && digits_ == other.digits_)
            return value_ < other.value_;
        return std::to_string(value_) < std::to_string(other.value_);
    }
    bool operator==(const TimeOrder& other) const { return value_ == other.value_; }
};

// Each code's place in the text order of the codes (equal codes share one).
std::vector<std::size_t> code_ranks(const std::vector<std::string>& codes)
{
    std::vector<std::size_t> ranks(codes.size());
    for (std::size_t c = 0; c < codes.size(); ++c)
        for (const std::string& other : codes)
            ranks[c] += other < codes[c] ? 1 : 0;
    return ranks;
}

// A trade's place in the trades of all codes, with the keys it is ordered on.
struct PlacedTrade {
    std::int64_t day;
    TimeOrder time;
    std::uint32_t code_rank;
    GridTradePlace place;
};
using PlacedTrades = std::vector<PlacedTrade, BarStorage<PlacedTrade>>;

// Puts the trades, laid out code after code (`run_ends` closes each code's
// run), in the order `before` gives, equal ones in their given order. A
// code's trades come in execution order, which is that order as a rule:
// then merging the runs is enough.
template <class Before> void order_trades(PlacedTrades& placed, const std::vector<std::size_t>& run_ends, Before before)
{
    const auto at = [&placed](std::size_t i) { return placed.begin() + static_cast<long>(i); };
    std::size_t run_begin = 0;
    for (const std::size_t run_end : run_ends) {
        if (!std::is_sorted(at(run_begin), at(run_end), before)) {
            std::stable_sort(placed.begin(), placed.end(), before);
            return;
        }
        run_begin = run_end;
    }
    for (std::size_t k = 1; k < run_ends.size(); ++k)
        std::inplace_merge(placed.begin(), at(run_ends[k - 1]), at(run_ends[k]), before);
}

// Writes the pool after every trade into the trades, replayed in bar-time
// order across codes from the capital, holdings valued at each code's
// latest traded price.
void replay_snapshots(std::vector<GridPerStock>& per_stock, PlacedTrades placed,
                      const std::vector<std::size_t>& run_ends, double capital)
{
    order_trades(placed, run_ends, [](const PlacedTrade& a, const PlacedTrade& b) {
        if (!(a.time == b.time))
            return a.time < b.time;
        return a.code_rank < b.code_rank;
    });
    double cash = capital;
    std::vector<double> holding(per_stock.size(), 0.0);
    std::vector<double> last_price(per_stock.size(), 0.0);
    for (const PlacedTrade& p : placed) {
        GridTrade& trade = per_stock[p.place.code].trades[p.place.position];
        const StockTradeEntry& w = trade.entry;
        last_price[p.place.code] = w.price;
        if (w.dir == "B") {
            cash -= w.amount + w.fee;
            holding[p.place.code] += static_cast<double>(w.shares);
        } else {
            cash += w.amount;
            holding[p.place.code] -= static_cast<double>(w.shares);
        }
        NeumaierSum market;
        market.add(0.0);
        for (std::size_t c = 0; c < per_stock.size(); ++c)
            market.add(holding[c] * last_price[c]);
        const double mv = market.total();
        trade.snapshot = {round_half_even(cash, 2), round_half_even(cash + mv, 2), round_half_even(mv, 2)};
    }
}

// The first chart bar of each day, for a trade's `gi`: (day, index) sorted.
// A chart bar whose date has fewer than 8 digits is on no trading day.
std::vector<std::pair<std::int64_t, int>> first_chart_bar_of_days(const BarList& chart)
{
    std::vector<std::pair<std::int64_t, int>> first;
    first.reserve(chart.size());
    for (std::size_t i = 0; i < chart.size(); ++i)
        if (const std::int64_t day = grid_bar_day(chart[i].date); day != 0)
            first.emplace_back(day, static_cast<int>(i));
    std::sort(first.begin(), first.end());
    first.erase(
        std::unique(first.begin(), first.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
        first.end());
    return first;
}

int chart_bar_of_day(const std::vector<std::pair<std::int64_t, int>>& first, std::int64_t day)
{
    const auto it = std::lower_bound(first.begin(), first.end(), std::pair<std::int64_t, int>(day, -1));
    return it != first.end() && it->first == day ? it->second : -1;
}

Json chart_bars_json(const SharedBars& bars)
{
    Json out = Json::array();
    if (bars)
        for (const BarRecord& bar : *bars)
            out.push_back(bar_to_json(bar));
    return out;
}

Json intraday_json(const BarList& bars)
{
    // Bars come in time order: a day's bars follow each other, so the day
    // just filled is reused instead of searching the ordered map (linear in
    // the number of days) for every bar.
    Json out = Json::object();
    std::string last_key;
    Json* last_day = nullptr;
    for (const BarRecord& bar : bars) {
        std::string key = record_day_text(bar.date);
        if (!last_day || key != last_key) {
            last_day = &out[key];
            last_key = std::move(key);
            if (last_day->is_null())
                *last_day = Json::array();
        }
        last_day->push_back(bar_to_json(bar));
    }
    return out;
}

Json time_json(const TradeTime& dt)
{
    return dt.bar_date ? Json(*dt.bar_date) : Json(std::to_string(dt.day));
}

void push_snapshot(Json& row, const std::optional<TradeSnapshot>& snapshot)
{
    if (snapshot) {
        row.push_back(snapshot->cash);
        row.push_back(snapshot->asset);
        row.push_back(snapshot->total_pos);
    } else {
        for (int i = 0; i < 3; ++i)
            row.push_back(nullptr);
    }
}

Json per_code_trade_json(const GridTrade& t)
{
    const StockTradeEntry& w = t.entry;
    Json row = Json::array({t.gi, std::to_string(w.day), w.dir, w.price, w.shares, w.amount, w.fee, w.intraday_idx,
                            w.pos, time_json(t.dt)});
    push_snapshot(row, t.snapshot);
    return row;
}

Json combined_trade_json(const GridTrade& t)
{
    const StockTradeEntry& w = t.entry;
    Json row =
        Json::array({t.gi, std::to_string(w.day), t.code, w.dir, w.price, w.shares, w.amount, w.fee, time_json(t.dt)});
    push_snapshot(row, t.snapshot);
    return row;
}

} // namespace

std::string TradeTime::text() const
{
    return std::to_string(bar_date ? *bar_date : day);
}

GridVariant make_grid_variant(double grid_w, double ratio, const std::string& mode)
{
    char label[96];
    std::snprintf(label, sizeof label, "网格%.2f%%/比例%lld%%", grid_w,
                  static_cast<long long>(round_half_even_whole(ratio)));
    return {grid_w, ratio, mode, label};
}

std::string grid_day_label(std::int64_t day)
{
    const std::string text = std::to_string(day);
    return text.substr(0, 4) + "-" + text.substr(std::min<std::size_t>(4, text.size()), 2) + "-"
        + text.substr(std::min<std::size_t>(6, text.size()), 2);
}

GridStrategy grid_strategy_without_codes(double capital)
{
    GridStrategy strategy;
    strategy.without_codes = true;
    strategy.final_cash = round_half_even(capital, 2);
    return strategy;
}

GridStrategy assemble_grid_strategy(const GridTimeline& timeline, const GridRunOutcome& outcome)
{
    const std::vector<std::string>& codes = timeline.codes();
    const std::vector<std::size_t> ranks = code_ranks(codes);
    GridStrategy strategy;
    PlacedTrades placed;
    std::size_t trade_count = 0;
    for (const StockTradeList& entries : outcome.stock_trades)
        trade_count += entries.size();
    placed.reserve(trade_count);
    std::vector<std::size_t> run_ends;
    for (std::size_t c = 0; c < codes.size(); ++c) {
        const StockTradeList& entries = outcome.stock_trades[c];
        GridPerStock stock;
        stock.trades.reserve(entries.size());
        stock.code = codes[c];
        stock.chart_bars = outcome.chart_bars[c] ? outcome.chart_bars[c] : std::make_shared<const BarList>();
        const auto first_chart_bar = first_chart_bar_of_days(*stock.chart_bars);
        for (std::size_t j = 0; j < entries.size(); ++j) {
            GridTrade trade;
            trade.code = codes[c];
            trade.entry = entries[j];
            trade.gi = chart_bar_of_day(first_chart_bar, trade.entry.day);
            const std::int64_t bar_date = outcome.trade_bar_dates[c][j];
            trade.dt = {bar_date != 0 ? std::optional(bar_date) : std::nullopt, trade.entry.day};
            placed.push_back({trade.entry.day,
                              TimeOrder(trade.dt),
                              static_cast<std::uint32_t>(ranks[c]),
                              {static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(j)}});
            stock.trades.push_back(std::move(trade));
        }
        stock.intraday_source = timeline.finest()[c];
        strategy.per_stock.push_back(std::move(stock));
        run_ends.push_back(placed.size());
    }
    replay_snapshots(strategy.per_stock, placed, run_ends, outcome.capital);

    // The combined list is by day, then code, then time: its order is found
    // on small keys, and it names each trade by its place.
    order_trades(placed, run_ends, [](const PlacedTrade& a, const PlacedTrade& b) {
        if (a.day != b.day)
            return a.day < b.day;
        if (a.code_rank != b.code_rank)
            return a.code_rank < b.code_rank;
        return a.time < b.time;
    });
    strategy.combined.reserve(placed.size());
    for (const PlacedTrade& p : placed)
        strategy.combined.push_back(p.place);

    strategy.dates = timeline.days();
    strategy.equity = outcome.equity;
    strategy.cash_series = outcome.cash_series;
    strategy.cum_return = _cum_return(strategy.equity);
    strategy.total_return = strategy.cum_return.empty() ? 0.0 : strategy.cum_return.back();
    strategy.annual_return = _annualized(strategy.equity, 252);
    strategy.sharpe_ratio = _sharpe_ratio(strategy.equity, 252);
    std::vector<std::string> day_texts;
    for (std::int64_t day : strategy.dates)
        day_texts.push_back(std::to_string(day));
    strategy.yearly_dd = _annual_max_drawdown(day_texts, strategy.equity);
    strategy.final_cash = round_half_even(outcome.cash, 2);
    return strategy;
}

Json grid_variant_to_json(const GridVariant& variant)
{
    Json out = Json::object();
    out["grid_w"] = variant.grid_w;
    out["ratio"] = variant.ratio;
    out["mode"] = variant.mode;
    out["label"] = variant.label;
    return out;
}

Json grid_strategy_to_json(const GridStrategy& strategy, bool with_bars)
{
    Json per_stock = Json::array();
    for (const GridPerStock& stock : strategy.per_stock) {
        Json entry = Json::object();
        entry["code"] = stock.code;
        if (with_bars) {
            const Json chart = chart_bars_json(stock.chart_bars);
            entry["bars"] = chart;
            entry["chart_bars"] = chart;
            Json dates = Json::array();
            if (stock.chart_bars)
                for (const BarRecord& bar : *stock.chart_bars)
                    dates.push_back(record_day_text(bar.date));
            entry["dates"] = std::move(dates);
        }
        Json trades = Json::array();
        for (const GridTrade& t : stock.trades)
            trades.push_back(per_code_trade_json(t));
        entry["trades"] = std::move(trades);
        if (with_bars && stock.intraday_source)
            entry["intraday"] = intraday_json(*stock.intraday_source);
        per_stock.push_back(std::move(entry));
    }
    Json dates = Json::array();
    Json labels = Json::array();
    for (std::int64_t day : strategy.dates) {
        dates.push_back(std::to_string(day));
        labels.push_back(grid_day_label(day));
    }
    Json trades = Json::array();
    for (std::size_t i = 0; i < strategy.combined.size(); ++i)
        trades.push_back(combined_trade_json(strategy.combined_trade(i)));
    Json yearly = Json::array();
    for (const auto& [year, drawdown] : strategy.yearly_dd)
        yearly.push_back(Json::array({year, drawdown}));

    Json out = Json::object();
    out["per_stock"] = std::move(per_stock);
    out["dates"] = std::move(dates);
    out["equity"] = strategy.equity;
    if (!strategy.without_codes)
        out["cash_series"] = strategy.cash_series;
    out["trades"] = std::move(trades);
    out["cum_return"] = strategy.cum_return;
    out["total_return"] = strategy.total_return;
    out["annual_return"] = strategy.annual_return;
    if (!strategy.without_codes) {
        out["sharpe_ratio"] = strategy.sharpe_ratio;
        out["trade_count"] = strategy.combined.size();
    }
    out["yearly_dd"] = std::move(yearly);
    out["final_cash"] = strategy.final_cash;
    out["labels"] = std::move(labels);
    if (strategy.params)
        out["params"] = grid_variant_to_json(*strategy.params);
    if (strategy.gran)
        out["gran"] = *strategy.gran;
    return out;
}

} // namespace brindle::bt
