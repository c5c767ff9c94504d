#pragma once
// A grid run's ranked strategies as the page keeps them while the result is
// shown. Only the shown strategy is ever needed as a whole record; the
// others wait for a click on their rank row. So each strategy keeps its
// figures, series and combined order, and its trades as flat records of
// numbers: a code index instead of the code text and the direction as an
// index into a short table, 104 bytes a trade instead of the engine's 184.
#include <cstdint>
#include <string>
#include <vector>

#include "Calendar/core/json_io.h"
#include "bt_core/grid_records.h"

namespace brindle {

class BtCompactStrategies {
public:
    explicit BtCompactStrategies(std::vector<bt::GridStrategy> strategies);
    std::size_t size() const { return strategies_.size(); }
    // The record the JSON result carries for the strategy (without bars).
    Json record(std::size_t row) const;
    // What the rank table and the comparison chart read of every strategy.
    Json rank_records() const;

private:
    struct PackedTrade {
        std::int64_t day = 0;
        std::int64_t time_day = 0;
        std::int64_t bar_date = 0;
        double price = 0.0;
        double amount = 0.0;
        double fee = 0.0;
        long long shares = 0;
        long long pos = 0;
        double cash = 0.0;
        double asset = 0.0;
        double total_pos = 0.0;
        std::int32_t gi = 0;
        std::int32_t intraday_idx = 0;
        std::uint32_t code = 0; // into codes_
        std::uint16_t dir = 0;  // into texts_
        bool has_bar_date = false;
        bool has_snapshot = false;
    };
    using PackedTrades = std::vector<PackedTrade, bt::BarStorage<PackedTrade>>;
    struct Packed {
        bt::GridStrategy shell;                // without its codes' trades
        PackedTrades stock_trades;             // every code's, one code after another
        std::vector<std::uint32_t> stock_ends; // per code, its end in stock_trades
    };

    Packed pack(bt::GridStrategy strategy);
    PackedTrade pack_trade(const bt::GridTrade& trade);
    bt::GridTrade unpack(const PackedTrade& trade) const;
    static std::uint32_t text_index(std::vector<std::string>& table, const std::string& text);

    std::vector<Packed> strategies_;
    std::vector<std::string> codes_;
    std::vector<std::string> texts_;
};

} // namespace brindle
