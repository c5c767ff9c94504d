#pragma once
// The shared-pool grid simulation of one grid variant: every code keeps its
// own grid (reference price, trade unit, holding) and all codes draw on one
// cash pool. Bars are replayed in time order, a timestamp group at a time:
// the starting build on a code's first usable bar (waiting while it opens
// at the limit-up price), sells at once, rebuild purchases at once, grid
// buys queued and served smallest holding first, then the references move
// to the last fills. The pool is valued at every day's closes.
//
// A call only reads its bars and keeps all state of its own, so the
// variants of a sweep run at the same time on one shared timeline. Bars
// without a usable open and close, or without a numeric high or low, trade
// nothing (they still take their place among the code's bars of the day).
#include <atomic>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "bt_core/grid_records.h"
#include "bt_core/grid_timeline.h"

namespace brindle::bt {

struct GridParams {
    double capital = 1000000.0;
    double fee = 0.001;    // per side, fraction
    double init_pos = 0.5; // fraction of the capital for the starting build
    double grid_w = 1.0;   // buy spacing, percent
    double ratio = 0.05;   // trade unit as a fraction of the starting holding
    std::string mode = "等比模式";
    std::optional<std::string> sell_after; // "init" or "drop" rebuild after a sell-out
    double rebuild_drop_pct = 0.0;
};

// Thrown by a simulation that saw its cancel flag set.
class GridRunCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "grid run cancelled"; }
};

// The grid strategy record without `params` and `gran`. `daily_bars` (may
// be null) gives the codes' chart bars. `cancel` is read once per day.
GridStrategy _grid_shared_trade(const GridTimeline& timeline, const GridParams& params,
                                const CodeBars* daily_bars = nullptr, const std::atomic<bool>* cancel = nullptr);
GridStrategy _grid_shared_trade(const CodeBars& stock_bars, const GridParams& params,
                                const CodeBars* daily_bars = nullptr);

struct GridCodeState {
    long long shares = 0;
    double ref = 0.0;
    long long base_trade = 0;
    bool built = false;
    std::int64_t init_day = 0;
    double last_close = 0.0;
    double prev_close = 0.0;
    double build_price = 0.0;
    double last_sell = 0.0;
    bool rebuild_active = false;
    double rebuild_tp = 0.0;
    long long rebuild_ts = 0;
    long long rebuild_bought = 0;
};

// The state and services of one simulation; public so that the services
// can be checked on a state set up by hand.
class GridSimulation {
public:
    GridSimulation(const GridTimeline& timeline, const GridParams& params);

    GridRunOutcome run(const CodeBars* daily_bars, const std::atomic<bool>* cancel);

    // Changes the holding and appends the trade; leaves the cash alone.
    void _record(std::size_t c, std::int64_t day, int intraday_idx, const char* dir, double price, long long sh,
                 double amt, double fee_c);
    // Sets the rebuild target of a code that has just sold out.
    void _setup_rebuild(std::size_t c);
    // One rebuild purchase at the lower of the open and the target price.
    void _rebuild_buy(std::size_t c, std::int64_t day, int intraday_idx, double o, double l, double fee);

    GridCodeState& state(std::size_t c) { return state_[c]; }
    double& cash() { return cash_; }
    const StockTradeList& trades(std::size_t c) const { return trades_[c]; }
    // The code's last buy price in the current timestamp group, if any.
    std::optional<double> group_buy(std::size_t c) const;
    // The lowest the pool has been after any purchase: never below -1e-9.
    double lowest_cash() const { return lowest_cash_; }

private:
    struct QueuedBuy {
        std::size_t code;
        double price;
        long long wanted;
        int position;
        std::int64_t bar_date;
    };

    // The events [begin, end) of a day, one timestamp group.
    void run_group(std::int64_t day, std::span<const GridEvent> day_events, std::size_t begin, std::size_t end);
    // Sets the band of code c from its state, on a day.
    void update_quiet_band(std::size_t c, std::int64_t day);
    // The event k of a timestamp group, of a usable bar that has something
    // to do.
    void run_event(std::int64_t day, std::span<const GridEvent> group, std::size_t k);
    // The bar of code c that comes `later` bars after its first one in the
    // current timestamp group.
    const BarRecord& code_bar(std::size_t c, std::size_t later) const;
    // The fills of a bar that reaches a level, and the rebuild of a code
    // without shares.
    void trade_on_bar(std::size_t c, std::int64_t day, double o, double h, double l, bool reaches_sell,
                      bool reaches_buy);
    void build_step(std::size_t c, double o, double pre, std::int64_t day, int intraday_idx);
    void build_at(std::size_t c, double price, std::int64_t day, int intraday_idx);
    void complete_limit_up_builds();
    void fill_buy_queue(std::int64_t day);
    void collect_points(double reference, double extreme, double step, bool up, double o, double h, double l,
                        bool open_beyond, std::vector<double>& fills);
    void set_group_sell(std::size_t c, double price);
    void set_group_buy(std::size_t c, double price);
    void pay(double cost);

    const GridTimeline& timeline_;
    double capital_;
    double fee_;
    double init_pos_;
    double buy_w_;
    double sell_w_;
    double ratio_;
    std::string mode_;
    bool rebuild_after_sell_out_;
    bool rebuild_at_build_price_;
    double rebuild_drop_pct_;
    double init_budget_per_ = 0.0;

    double cash_;
    double lowest_cash_;
    std::vector<GridCodeState> state_;
    std::vector<StockTradeList> trades_;
    std::vector<TradeBarDates> trade_bar_dates_;
    // The date of the bar a fill is recorded on; 0 outside a run. Fills
    // carry the position of the code's first bar in their timestamp group,
    // and that bar's date.
    std::int64_t bar_date_ = 0;
    std::size_t day_index_ = 0;
    std::vector<int> lot_;
    std::vector<int> bar_seq_;
    // Codes whose build waits for the limit-up board to break, in order of
    // first entry: (code, day, previous close).
    std::vector<std::tuple<std::size_t, std::int64_t, double>> pending_build_;
    // Per-group fills, valid when the stamp equals the current group.
    std::vector<double> ref_sell_;
    std::vector<double> ref_buy_;
    std::vector<unsigned> ref_sell_group_;
    std::vector<unsigned> ref_buy_group_;
    unsigned group_ = 0;
    bool traded_in_group_ = false; // a fill stamped the current group
    // Per code: a usable bar whose low is above `low` and whose high is
    // below `high` leaves the code as it is, which is most bars. Set again
    // whenever the code's state may have changed.
    struct QuietBand {
        double low;
        double high;
    };
    std::vector<QuietBand> quiet_;
    std::vector<QueuedBuy> buy_q_;
    std::vector<double> levels_;
    std::vector<double> sell_fills_;
    std::vector<double> buy_fills_;
    std::vector<double> equity_;
    std::vector<double> cash_series_;
};

} // namespace brindle::bt
