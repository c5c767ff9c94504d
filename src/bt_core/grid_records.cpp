#include "bt_core/grid_records.h"

#include <algorithm>
#include <cstdio>
#include <map>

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

// The bar a trade was made on, or null when the code has no such bar.
const BarRecord* traded_bar(const GridTimeline& timeline, std::size_t code, const StockTradeEntry& entry)
{
    const long d = timeline.day_index(entry.day);
    if (d < 0)
        return nullptr;
    const auto bars = timeline.day_bars(code, static_cast<std::size_t>(d));
    if (entry.intraday_idx < 0 || static_cast<std::size_t>(entry.intraday_idx) >= bars.size())
        return nullptr;
    return bars[static_cast<std::size_t>(entry.intraday_idx)];
}

struct ReplayEvent {
    std::string time;
    std::size_t code;
    std::size_t position;
};

// The pool after every trade, replayed in bar-time order across codes from
// the capital, holdings valued at each code's latest traded price.
std::vector<std::vector<TradeSnapshot>> replay_snapshots(const GridTimeline& timeline, const GridRunOutcome& outcome,
                                                        const std::vector<std::vector<TradeTime>>& times)
{
    const std::vector<std::string>& codes = timeline.codes();
    std::vector<ReplayEvent> events;
    for (std::size_t c = 0; c < codes.size(); ++c)
        for (std::size_t j = 0; j < outcome.stock_trades[c].size(); ++j)
            events.push_back({times[c][j].text(), c, j});
    std::stable_sort(events.begin(), events.end(), [&codes](const ReplayEvent& a, const ReplayEvent& b) {
        if (a.time != b.time)
            return a.time < b.time;
        return codes[a.code] < codes[b.code];
    });

    std::vector<std::vector<TradeSnapshot>> snapshots(codes.size());
    for (std::size_t c = 0; c < codes.size(); ++c)
        snapshots[c].resize(outcome.stock_trades[c].size());
    double cash = outcome.capital;
    std::vector<double> holding(codes.size(), 0.0);
    std::vector<double> last_price(codes.size(), 0.0);
    for (const ReplayEvent& e : events) {
        const StockTradeEntry& w = outcome.stock_trades[e.code][e.position];
        last_price[e.code] = w.price;
        if (w.dir == "B") {
            cash -= w.amount + w.fee;
            holding[e.code] += static_cast<double>(w.shares);
        } else {
            cash += w.amount;
            holding[e.code] -= static_cast<double>(w.shares);
        }
        NeumaierSum market;
        market.add(0.0);
        for (std::size_t c = 0; c < codes.size(); ++c)
            market.add(holding[c] * last_price[c]);
        const double mv = market.total();
        snapshots[e.code][e.position] = {round_half_even(cash, 2), round_half_even(cash + mv, 2),
                                         round_half_even(mv, 2)};
    }
    return snapshots;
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
    Json row = Json::array({t.gi, std::to_string(w.day), w.dir, w.price, w.shares, w.amount, w.fee,
                            w.intraday_idx, w.pos, time_json(t.dt)});
    push_snapshot(row, t.snapshot);
    return row;
}

Json combined_trade_json(const GridTrade& t)
{
    const StockTradeEntry& w = t.entry;
    Json row = Json::array({t.gi, std::to_string(w.day), t.code, w.dir, w.price, w.shares, w.amount, w.fee,
                            time_json(t.dt)});
    push_snapshot(row, t.snapshot);
    return row;
}

// a.text() < b.text() without writing the texts: for two positive numbers
// of the same digit count the text order is the numeric order.
bool trade_time_text_less(const TradeTime& a, const TradeTime& b)
{
    const std::int64_t x = a.bar_date ? *a.bar_date : a.day;
    const std::int64_t y = b.bar_date ? *b.bar_date : b.day;
    if (x > 0 && y > 0 && decimal_length(x) == decimal_length(y))
        return x < y;
    return a.text() < b.text();
}

}  // namespace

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
    return text.substr(0, 4) + "-" + text.substr(std::min<std::size_t>(4, text.size()), 2) + "-" +
           text.substr(std::min<std::size_t>(6, text.size()), 2);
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
    std::vector<std::vector<TradeTime>> times(codes.size());
    for (std::size_t c = 0; c < codes.size(); ++c)
        for (const StockTradeEntry& w : outcome.stock_trades[c]) {
            const BarRecord* bar = traded_bar(timeline, c, w);
            times[c].push_back({bar ? std::optional<std::int64_t>(bar->date) : std::nullopt, w.day});
        }
    const auto snapshots = replay_snapshots(timeline, outcome, times);

    GridStrategy strategy;
    std::size_t trade_count = 0;
    for (const auto& trades : outcome.stock_trades)
        trade_count += trades.size();
    strategy.trades.reserve(trade_count);
    for (std::size_t c = 0; c < codes.size(); ++c) {
        GridPerStock stock;
        stock.trades.reserve(outcome.stock_trades[c].size());
        stock.code = codes[c];
        stock.chart_bars = outcome.chart_bars[c] ? outcome.chart_bars[c] : std::make_shared<const BarList>();
        std::map<std::string, int> first_chart_bar;
        for (std::size_t i = 0; i < stock.chart_bars->size(); ++i)
            first_chart_bar.emplace(record_day_text((*stock.chart_bars)[i].date), static_cast<int>(i));
        for (std::size_t j = 0; j < outcome.stock_trades[c].size(); ++j) {
            GridTrade trade;
            trade.code = codes[c];
            trade.entry = outcome.stock_trades[c][j];
            const auto gi = first_chart_bar.find(std::to_string(trade.entry.day));
            trade.gi = gi == first_chart_bar.end() ? -1 : gi->second;
            trade.dt = times[c][j];
            trade.snapshot = snapshots[c][j];
            stock.trades.push_back(trade);
            strategy.trades.push_back(std::move(trade));
        }
        stock.intraday_source = timeline.finest()[c];
        strategy.per_stock.push_back(std::move(stock));
    }
    std::stable_sort(strategy.trades.begin(), strategy.trades.end(), [](const GridTrade& a, const GridTrade& b) {
        if (a.entry.day != b.entry.day)
            return a.entry.day < b.entry.day;
        if (a.code != b.code)
            return a.code < b.code;
        return trade_time_text_less(a.dt, b.dt);
    });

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
    for (const GridTrade& t : strategy.trades)
        trades.push_back(combined_trade_json(t));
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
        out["trade_count"] = strategy.trades.size();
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

}  // namespace brindle::bt
