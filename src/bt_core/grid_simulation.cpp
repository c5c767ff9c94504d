#include "bt_core/grid_simulation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "bt_core/exact_numbers.h"
#include "bt_core/grid_rules.h"

namespace brindle::bt {

namespace {

constexpr double kCashTolerance = 1e-09;
constexpr double kSameFill = 1e-09;
// Lots beyond this are no real order; keeps the share count in range.
constexpr double kMaxLots = 1e15;
constexpr std::size_t kInsertionSortedBuys = 32;

bool is_positive_price(double value)
{
    return std::isfinite(value) && value > 0;
}

bool is_positive_price(const BarNumber& value)
{
    return value && is_positive_price(*value);
}

// A price that counts in a valuation: present and not zero.
double first_truthy(double a, double b)
{
    if (std::isfinite(a) && a != 0)
        return a;
    if (std::isfinite(b) && b != 0)
        return b;
    return 0.0;
}

long long whole_lots(double shares, int lot)
{
    const double lots = round_half_even_whole(shares / lot);
    if (!(lots > 0))
        return 0;
    return static_cast<long long>(std::min(lots, kMaxLots)) * lot;
}

// The whole lots that `cash` pays for at `unit_cost` a share.
long long affordable_lots(double cash, double unit_cost, int lot)
{
    if (!(unit_cost > 0))
        return 0;
    const double shares = std::trunc((cash + kCashTolerance) / unit_cost);
    if (!(shares > 0))
        return 0;
    return static_cast<long long>(std::min(shares, kMaxLots * lot)) / lot * lot;
}

std::string day_prefix_text(std::int64_t date)
{
    return std::to_string(date).substr(0, 8);
}

// The last bar of each day in input order, days ascending as text.
SharedBars last_bar_per_day(const SharedBars& bars)
{
    auto chart = std::make_shared<BarList>();
    if (!bars)
        return chart;
    std::map<std::string, const BarRecord*> last;
    for (const BarRecord& bar : *bars)
        last[day_prefix_text(bar.date)] = &bar;
    chart->reserve(last.size());
    for (const auto& [day, bar] : last)
        chart->push_back(*bar);
    return chart;
}

} // namespace

GridSimulation::GridSimulation(const GridTimeline& timeline, const GridParams& params)
    : timeline_(timeline), capital_(params.capital), fee_(std::max(0.0, params.fee)),
      init_pos_(std::max(0.0, std::min(1.0, params.init_pos))), buy_w_(std::max(1e-06, params.grid_w / 100.0)),
      sell_w_(std::max(1e-06, _grid_sell(params.grid_w, params.mode) / 100.0)),
      ratio_(std::max(0.0, std::min(1.0, params.ratio))), mode_(params.mode),
      rebuild_after_sell_out_(params.sell_after == "init" || params.sell_after == "drop"),
      rebuild_at_build_price_(params.sell_after == "init"), rebuild_drop_pct_(params.rebuild_drop_pct),
      cash_(params.capital), lowest_cash_(params.capital)
{
    const std::size_t n = timeline.codes().size();
    state_.resize(n);
    trades_.resize(n);
    trade_bar_dates_.resize(n);
    bar_seq_.assign(n, 0);
    ref_sell_.assign(n, 0.0);
    ref_buy_.assign(n, 0.0);
    ref_sell_group_.assign(n, 0);
    ref_buy_group_.assign(n, 0);
    quiet_.resize(n);
    for (const std::string& code : timeline.codes())
        lot_.push_back(board_lot(code));
    if (n > 0)
        init_budget_per_ = capital_ * init_pos_ / static_cast<double>(n);
}

const BarRecord& GridSimulation::code_bar(std::size_t c, std::size_t later) const
{
    return timeline_.day_bars(c, day_index_)[static_cast<std::size_t>(bar_seq_[c]) + later];
}

std::optional<double> GridSimulation::group_buy(std::size_t c) const
{
    return ref_buy_group_[c] == group_ ? std::optional<double>(ref_buy_[c]) : std::nullopt;
}

void GridSimulation::set_group_sell(std::size_t c, double price)
{
    ref_sell_[c] = price;
    ref_sell_group_[c] = group_;
    traded_in_group_ = true;
}

void GridSimulation::set_group_buy(std::size_t c, double price)
{
    ref_buy_[c] = price;
    ref_buy_group_[c] = group_;
    traded_in_group_ = true;
}

void GridSimulation::pay(double cost)
{
    cash_ -= cost;
    lowest_cash_ = std::min(lowest_cash_, cash_);
}

void GridSimulation::_record(std::size_t c, std::int64_t day, int intraday_idx, const char* dir, double price,
                             long long sh, double amt, double fee_c)
{
    const bool buy = dir[0] == 'B' && dir[1] == '\0';
    state_[c].shares += buy ? sh : -sh;
    trades_[c].push_back({day, intraday_idx, dir, round_half_even(price, 3), sh, round_half_even(amt, 2),
                          round_half_even(fee_c, 2), state_[c].shares});
    trade_bar_dates_[c].push_back(bar_date_);
}

void GridSimulation::_setup_rebuild(std::size_t c)
{
    GridCodeState& s = state_[c];
    double tp;
    if (rebuild_at_build_price_) {
        tp = first_truthy(s.build_price, s.ref);
    } else {
        const double base = first_truthy(s.last_sell, s.ref);
        tp = base * (1.0 - std::max(0.0, rebuild_drop_pct_) / 100.0);
    }
    if (!(tp > 0))
        return;
    const int lot = lot_[c];
    NeumaierSum market;
    for (const GridCodeState& k : state_)
        market.add(static_cast<double>(k.shares) * first_truthy(k.last_close, k.ref));
    const double total_assets = cash_ + (state_.empty() ? 0.0 : market.total());
    const double n_codes = static_cast<double>(state_.size());
    const double target_value = state_.empty() ? 0.0 : total_assets / n_codes * init_pos_;
    const long long target_shares = whole_lots(target_value / tp, lot);
    if (target_shares <= 0)
        return;
    s.rebuild_active = true;
    s.rebuild_tp = tp;
    s.rebuild_ts = target_shares;
    s.rebuild_bought = 0;
}

void GridSimulation::_rebuild_buy(std::size_t c, std::int64_t day, int intraday_idx, double o, double, double fee)
{
    GridCodeState& s = state_[c];
    const double tp = s.rebuild_tp;
    if (!(tp > 0))
        return;
    const int lot = lot_[c];
    const long long want = s.rebuild_ts - s.rebuild_bought;
    if (want <= 0) {
        s.rebuild_active = false;
        return;
    }
    const double px = o <= tp ? o : tp;
    long long qty = whole_lots(static_cast<double>(want), lot);
    const double need = static_cast<double>(qty) * px * (1 + fee);
    if (cash_ < need - kCashTolerance)
        qty = std::min(qty, affordable_lots(cash_, px * (1 + fee), lot));
    if (qty <= 0)
        return;
    pay(static_cast<double>(qty) * px * (1 + fee));
    _record(c, day, intraday_idx, "B", px, qty, static_cast<double>(qty) * px, static_cast<double>(qty) * px * fee);
    s.rebuild_bought += qty;
    set_group_buy(c, px);
    if (s.rebuild_bought >= s.rebuild_ts) {
        s.rebuild_active = false;
        s.base_trade =
            std::max<long long>(lot, _round_lot(static_cast<double>(s.rebuild_ts) * ratio_, timeline_.codes()[c]));
        s.ref = px;
    }
}

void GridSimulation::build_at(std::size_t c, double price, std::int64_t day, int intraday_idx)
{
    GridCodeState& s = state_[c];
    const int lot = lot_[c];
    const double unit_cost = price * (1 + fee_);
    const double wanted = unit_cost > 0 ? init_budget_per_ / unit_cost : 0.0;
    long long sh = whole_lots(wanted, lot);
    const auto cost = [&](long long shares) { return static_cast<double>(shares) * price * (1 + fee_); };
    if (sh > 0 && cost(sh) > cash_ + kCashTolerance) {
        // The largest count of whole lots below the wish that the pool pays
        // for: what shrinking one lot at a time ends at.
        long long fit = std::min(sh, affordable_lots(cash_, unit_cost, lot));
        while (fit > 0 && cost(fit) > cash_ + kCashTolerance)
            fit -= lot;
        while (fit + lot <= sh && cost(fit + lot) <= cash_ + kCashTolerance)
            fit += lot;
        sh = fit;
    }
    if (sh > 0) {
        pay(cost(sh));
        _record(c, day, intraday_idx, "B", price, sh, static_cast<double>(sh) * price,
                static_cast<double>(sh) * price * fee_);
    }
    s.built = true;
    s.init_day = day;
    s.base_trade = s.shares != 0
        ? std::max<long long>(lot, _round_lot(static_cast<double>(s.shares) * ratio_, timeline_.codes()[c]))
        : lot;
    s.ref = price;
    s.build_price = price;
}

void GridSimulation::build_step(std::size_t c, double o, double pre, std::int64_t day, int intraday_idx)
{
    const double limit = is_positive_price(pre) ? pre * 1.1 : 0.0;
    if (limit != 0 && o >= limit * 0.999) {
        const auto it = std::find_if(pending_build_.begin(), pending_build_.end(),
                                     [c](const auto& entry) { return std::get<0>(entry) == c; });
        if (it != pending_build_.end())
            *it = {c, day, pre};
        else
            pending_build_.emplace_back(c, day, pre);
        return;
    }
    build_at(c, o, day, intraday_idx);
}

void GridSimulation::complete_limit_up_builds()
{
    const auto waiting = pending_build_;
    for (const auto& [c, day, pre] : waiting) {
        if (state_[c].built) {
            std::erase_if(pending_build_, [c = c](const auto& entry) { return std::get<0>(entry) == c; });
            continue;
        }
        const long d = timeline_.day_index(day);
        const double limit = is_positive_price(pre) ? pre * 1.1 : 0.0;
        if (limit == 0 || d < 0)
            continue;
        const auto bars = timeline_.day_bars(c, static_cast<std::size_t>(d));
        bool broken = false;
        for (const BarRecord& bar : bars)
            if ((bar.low && *bar.low < limit * 0.999) || bar.close < limit)
                broken = true;
        if (broken) {
            bar_date_ = bars.front().date;
            build_at(c, limit, day, 0);
        }
    }
}

void GridSimulation::collect_points(double reference, double extreme, double step, bool up, double o, double h,
                                    double l, bool open_beyond, std::vector<double>& fills)
{
    grid_levels_into(reference, extreme, step, up, levels_);
    for (double p : levels_) {
        const bool through_gap = open_beyond && (up ? p <= o : p >= o);
        const bool crossed = up ? p <= h && (p >= l || through_gap) : p >= l && (p <= h || through_gap);
        if (crossed)
            fills.push_back(through_gap ? o : p);
    }
}

void GridSimulation::update_quiet_band(std::size_t c, std::int64_t day)
{
    constexpr double kNever = std::numeric_limits<double>::infinity();
    const GridCodeState& s = state_[c];
    const double r = s.ref;
    QuietBand band{kNever, kNever}; // no low is above it: every bar is looked at
    if (s.built && is_positive_price(r)) {
        // The first level up is the reference times (1 + the sell spacing),
        // as the level walk computes it, and the first one down the same
        // with the buy spacing; no sells on the day of the build.
        if (s.shares > 0)
            band = {r * (1 - buy_w_), s.init_day != day ? r * (1 + sell_w_) : kNever};
        else if (s.rebuild_active)
            band = {s.rebuild_tp, kNever}; // a rebuild waits for its target price
        else if (!rebuild_after_sell_out_)
            band = {r * (1 - buy_w_), kNever}; // without a rebuild the grid waits for a buy
    }
    quiet_[c] = band;
}

void GridSimulation::run_event(std::int64_t day, std::span<const GridEvent> group, std::size_t k)
{
    const GridEvent& event = group[k];
    const std::size_t c = static_cast<std::size_t>(event.code);
    GridCodeState& s = state_[c];
    std::size_t earlier_of_code = 0;
    for (std::size_t i = 0; i < k; ++i)
        earlier_of_code += static_cast<std::size_t>(group[i].code) == c ? 1 : 0;
    const BarRecord& bar = code_bar(c, earlier_of_code);
    // The event's bar has an open or a close above zero.
    const double o = is_positive_price(bar.open) ? *bar.open : bar.close;
    if (!s.built) {
        // The previous close matters only to the starting build.
        const double pre = is_positive_price(bar.pre_close) ? *bar.pre_close : s.prev_close;
        if (is_positive_price(pre))
            s.prev_close = pre;
        bar_date_ = code_bar(c, 0).date;
        build_step(c, o, pre, day, bar_seq_[c]);
        return;
    }
    const double r = s.ref;
    if (!is_positive_price(r)) {
        s.ref = o;
        return;
    }
    const bool reaches_sell = s.shares > 0 && s.init_day != day && !(r * (1 + sell_w_) > event.high);
    const bool reaches_buy = (s.shares > 0 || !s.rebuild_active) && event.low <= r * (1 - buy_w_);
    bar_date_ = code_bar(c, 0).date;
    trade_on_bar(c, day, o, event.high, event.low, reaches_sell, reaches_buy);
}

void GridSimulation::trade_on_bar(std::size_t c, std::int64_t day, double o, double h, double l, bool reaches_sell,
                                  bool reaches_buy)
{
    GridCodeState& s = state_[c];
    const int intraday_idx = bar_seq_[c];
    const double r = s.ref;
    const bool open_above = o > r * 1.000000001;
    const bool open_below = o < r * 0.999999999;

    sell_fills_.clear();
    buy_fills_.clear();
    if (reaches_sell)
        collect_points(r, h, sell_w_, true, o, h, l, open_above, sell_fills_);
    if (reaches_buy)
        collect_points(r, l, buy_w_, false, o, h, l, open_below, buy_fills_);

    // Levels filled at one price make one trade of k units.
    for (std::size_t i = 0; i < sell_fills_.size();) {
        std::size_t k = 1;
        while (i + k < sell_fills_.size() && std::fabs(sell_fills_[i + k] - sell_fills_[i]) < kSameFill)
            ++k;
        if (s.shares <= 0)
            break;
        long long qty = s.base_trade * static_cast<long long>(k);
        if (s.shares < qty)
            qty = s.shares;
        if (qty <= 0)
            break;
        const double price = sell_fills_[i];
        const double amount = static_cast<double>(qty) * price * (1 - fee_);
        const double fee_paid = static_cast<double>(qty) * price * fee_;
        _record(c, day, intraday_idx, "S", price, qty, amount, fee_paid);
        cash_ += amount;
        s.last_sell = price;
        set_group_sell(c, price);
        i += k;
    }
    if (s.shares <= 0 && !s.rebuild_active && rebuild_after_sell_out_)
        _setup_rebuild(c);
    if (s.rebuild_active && s.shares <= 0 && l <= s.rebuild_tp)
        _rebuild_buy(c, day, intraday_idx, o, l, fee_);
    for (std::size_t i = 0; i < buy_fills_.size();) {
        std::size_t k = 1;
        while (i + k < buy_fills_.size() && std::fabs(buy_fills_[i + k] - buy_fills_[i]) < kSameFill)
            ++k;
        buy_q_.push_back({c, buy_fills_[i], s.base_trade * static_cast<long long>(k), intraday_idx, bar_date_});
        i += k;
    }
}

void GridSimulation::fill_buy_queue(std::int64_t day)
{
    const auto smaller_holding = [this](const QueuedBuy& a, const QueuedBuy& b) {
        return state_[a.code].shares < state_[b.code].shares;
    };
    // A group queues a few buys: sorting them by insertion (stable, as the
    // order of equal holdings must stay) spares the sort's buffer.
    if (buy_q_.size() > kInsertionSortedBuys) {
        std::stable_sort(buy_q_.begin(), buy_q_.end(), smaller_holding);
    } else {
        for (std::size_t i = 1; i < buy_q_.size(); ++i)
            for (std::size_t j = i; j > 0 && smaller_holding(buy_q_[j], buy_q_[j - 1]); --j)
                std::swap(buy_q_[j], buy_q_[j - 1]);
    }
    for (const QueuedBuy& q : buy_q_) {
        const int lot = lot_[q.code];
        long long wanted = whole_lots(static_cast<double>(q.wanted), lot);
        if (wanted <= 0)
            continue;
        const double need = static_cast<double>(wanted) * q.price * (1 + fee_);
        if (cash_ < need - kCashTolerance) {
            wanted = std::min(wanted, affordable_lots(cash_, q.price * (1 + fee_), lot));
            if (wanted <= 0)
                continue;
        }
        pay(static_cast<double>(wanted) * q.price * (1 + fee_));
        bar_date_ = q.bar_date;
        _record(q.code, day, q.position, "B", q.price, wanted, static_cast<double>(wanted) * q.price,
                static_cast<double>(wanted) * q.price * fee_);
        set_group_buy(q.code, q.price);
    }
}

void GridSimulation::run_group(std::int64_t day, std::span<const GridEvent> day_events, std::size_t begin,
                               std::size_t end)
{
    ++group_;
    traded_in_group_ = false;
    buy_q_.clear();
    const std::span<const GridEvent> group = day_events.subspan(begin, end - begin);
    for (std::size_t k = 0; k < group.size(); ++k) {
        // Most bars, read from the event alone, leave their code as it is.
        const GridEvent& event = group[k];
        const std::size_t c = static_cast<std::size_t>(event.code);
        if ((event.low > quiet_[c].low && event.high < quiet_[c].high) || std::isnan(event.high))
            continue;
        run_event(day, group, k);
        update_quiet_band(c, day);
    }
    if (!buy_q_.empty())
        fill_buy_queue(day);
    for (const GridEvent& event : group) {
        const std::size_t c = static_cast<std::size_t>(event.code);
        if (!traded_in_group_) {
            ++bar_seq_[c];
            continue;
        }
        const bool sold = ref_sell_group_[c] == group_;
        const bool bought = ref_buy_group_[c] == group_;
        if (sold && bought)
            state_[c].ref = code_bar(c, 0).close < state_[c].ref ? ref_buy_[c] : ref_sell_[c];
        else if (sold)
            state_[c].ref = ref_sell_[c];
        else if (bought)
            state_[c].ref = ref_buy_[c];
        update_quiet_band(c, day);
        ++bar_seq_[c];
    }
}

GridRunOutcome GridSimulation::run(const CodeBars* daily_bars, const std::atomic<bool>* cancel)
{
    const std::vector<std::int64_t>& days = timeline_.days();
    const std::size_t n = state_.size();
    for (std::size_t d = 0; d < days.size(); ++d) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            throw GridRunCancelled();
        const std::int64_t day = days[d];
        day_index_ = d;
        std::fill(bar_seq_.begin(), bar_seq_.end(), 0);
        for (std::size_t c = 0; c < n; ++c)
            update_quiet_band(c, day);
        const auto events = timeline_.events(d);
        for (std::size_t i = 0; i < events.size();) {
            std::size_t j = i + 1;
            while (j < events.size() && events[j].ts == events[i].ts)
                ++j;
            run_group(day, events, i, j);
            i = j;
        }
        complete_limit_up_builds();
        for (std::size_t c = 0; c < n; ++c) {
            const auto bars = timeline_.day_bars(c, d);
            if (!bars.empty() && std::isfinite(bars.back().close) && bars.back().close != 0)
                state_[c].last_close = bars.back().close;
        }
        double market = 0.0;
        for (const GridCodeState& s : state_)
            market += static_cast<double>(s.shares) * first_truthy(s.last_close, s.ref);
        equity_.push_back(round_half_even(cash_ + market, 2));
        cash_series_.push_back(round_half_even(cash_, 2));
    }

    GridRunOutcome outcome;
    for (std::size_t c = 0; c < n; ++c) {
        SharedBars given = daily_bars ? bars_of(*daily_bars, timeline_.codes()[c]) : nullptr;
        outcome.chart_bars.push_back(given && !given->empty() ? given : last_bar_per_day(timeline_.finest()[c]));
    }
    outcome.stock_trades = std::move(trades_);
    outcome.trade_bar_dates = std::move(trade_bar_dates_);
    outcome.equity = std::move(equity_);
    outcome.cash_series = std::move(cash_series_);
    outcome.cash = cash_;
    outcome.capital = capital_;
    return outcome;
}

GridStrategy _grid_shared_trade(const GridTimeline& timeline, const GridParams& params, const CodeBars* daily_bars,
                                const std::atomic<bool>* cancel)
{
    if (timeline.codes().empty())
        return grid_strategy_without_codes(params.capital);
    GridSimulation simulation(timeline, params);
    return assemble_grid_strategy(timeline, simulation.run(daily_bars, cancel));
}

GridStrategy _grid_shared_trade(const CodeBars& stock_bars, const GridParams& params, const CodeBars* daily_bars)
{
    const GridTimeline timeline(stock_bars);
    return _grid_shared_trade(timeline, params, daily_bars);
}

} // namespace brindle::bt
