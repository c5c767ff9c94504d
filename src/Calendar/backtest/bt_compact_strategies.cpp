#include "Calendar/backtest/bt_compact_strategies.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "Calendar/backtest/bt_result_views.h"

namespace brindle {

namespace {

std::uint32_t checked_index(std::size_t value)
{
    if (value > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("too many trades to keep");
    return static_cast<std::uint32_t>(value);
}

} // namespace

BtCompactStrategies::BtCompactStrategies(std::vector<bt::GridStrategy> strategies)
{
    strategies_.reserve(strategies.size());
    for (bt::GridStrategy& strategy : strategies)
        strategies_.push_back(pack(std::exchange(strategy, {})));
}

std::uint32_t BtCompactStrategies::text_index(std::vector<std::string>& table, const std::string& text)
{
    const auto it = std::find(table.begin(), table.end(), text);
    if (it != table.end())
        return static_cast<std::uint32_t>(it - table.begin());
    table.push_back(text);
    return checked_index(table.size() - 1);
}

BtCompactStrategies::PackedTrade BtCompactStrategies::pack_trade(const bt::GridTrade& trade)
{
    PackedTrade out;
    const bt::StockTradeEntry& e = trade.entry;
    out.day = e.day;
    out.time_day = trade.dt.day;
    out.has_bar_date = trade.dt.bar_date.has_value();
    out.bar_date = trade.dt.bar_date.value_or(0);
    out.price = e.price;
    out.amount = e.amount;
    out.fee = e.fee;
    out.shares = e.shares;
    out.pos = e.pos;
    out.has_snapshot = trade.snapshot.has_value();
    if (trade.snapshot) {
        out.cash = trade.snapshot->cash;
        out.asset = trade.snapshot->asset;
        out.total_pos = trade.snapshot->total_pos;
    }
    out.gi = trade.gi;
    out.intraday_idx = e.intraday_idx;
    out.code = text_index(codes_, trade.code);
    const std::uint32_t dir = text_index(texts_, e.dir);
    if (dir > std::numeric_limits<std::uint16_t>::max())
        throw std::length_error("too many trade directions");
    out.dir = static_cast<std::uint16_t>(dir);
    return out;
}

bt::GridTrade BtCompactStrategies::unpack(const PackedTrade& trade) const
{
    bt::GridTrade out;
    out.gi = trade.gi;
    out.code = codes_[trade.code];
    out.entry = {trade.day,    trade.intraday_idx, texts_[trade.dir], trade.price,
                 trade.shares, trade.amount,       trade.fee,         trade.pos};
    out.dt.day = trade.time_day;
    if (trade.has_bar_date)
        out.dt.bar_date = trade.bar_date;
    if (trade.has_snapshot)
        out.snapshot = bt::TradeSnapshot{trade.cash, trade.asset, trade.total_pos};
    return out;
}

BtCompactStrategies::Packed BtCompactStrategies::pack(bt::GridStrategy strategy)
{
    Packed out;
    std::size_t count = 0;
    for (const bt::GridPerStock& stock : strategy.per_stock)
        count += stock.trades.size();
    out.stock_trades.reserve(count);
    for (bt::GridPerStock& stock : strategy.per_stock) {
        for (const bt::GridTrade& trade : stock.trades)
            out.stock_trades.push_back(pack_trade(trade));
        out.stock_ends.push_back(checked_index(out.stock_trades.size()));
        // A new empty list gives the memory back; "= {}" would keep it.
        stock.trades = bt::GridTradeList();
    }
    out.shell = std::move(strategy);
    return out;
}

Json BtCompactStrategies::record(std::size_t row) const
{
    const Packed& packed = strategies_.at(row);
    bt::GridStrategy strategy = packed.shell;
    std::size_t begin = 0;
    for (std::size_t c = 0; c < strategy.per_stock.size(); ++c) {
        bt::GridTradeList& trades = strategy.per_stock[c].trades;
        trades.reserve(packed.stock_ends[c] - begin);
        for (std::size_t i = begin; i < packed.stock_ends[c]; ++i)
            trades.push_back(unpack(packed.stock_trades[i]));
        begin = packed.stock_ends[c];
    }
    return bt::grid_strategy_to_json(strategy, /*with_bars=*/false);
}

Json BtCompactStrategies::rank_records() const
{
    Json list = Json::array();
    for (std::size_t row = 0; row < strategies_.size(); ++row)
        list.push_back(bt_views_rank_record(record(row)));
    return list;
}

} // namespace brindle
