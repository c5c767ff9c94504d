#include "bt_core/grid_driver.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "bt_core/engine_clock.h"
#include "bt_core/exact_numbers.h"
#include "bt_core/grid_freq_choice.h"
#include "bt_core/grid_rules.h"
#include "bt_core/grid_simulation.h"
#include "bt_core/online_chain.h"
#include "bt_core/parallel_fetch.h"
#include "bt_core/session_clock.h"
#include "bt_core/stock_codes.h"
#include "bt_core/task_pool.h"

namespace brindle::bt {

namespace {

using Json = nlohmann::ordered_json;

constexpr double kRetryPause = 1.2;
constexpr double kStopPollSeconds = 0.1;
constexpr const char* kNoBarsError =
    "未取到真实行情（网络/行情接口不可用，或股票代码无效），已中止回测，以免用模拟数据得出虚假收益。"
    "请检查代码后重试。";

// The lead-in, then why the reads failed when the client knows.
std::string no_bars_error(const BarClient& client)
{
    const std::optional<std::string> cause = client.last_fetch_cause();
    return cause ? std::string(kNoBarsError) + "原因：" + *cause : std::string(kNoBarsError);
}

struct GridRequest {
    std::vector<std::string> codes;
    double capital = 1000000;
    double fee = 0.001;
    double init_pos = 0.5;
    std::string mode;
    double lo = 1.0, hi = 10.0, step = 1.0;
    double ratio_lo = 5.0, ratio_hi = 30.0, ratio_step = 5.0;
    std::string start, end, freq;
    std::string sell_after;
    double rebuild_drop_pct = 0.0;
};

GridRequest read_grid_request(const Json& config, std::vector<std::string> codes)
{
    GridRequest r;
    r.codes = std::move(codes);
    r.capital = request_number(config, "capital", 1000000);
    r.fee = request_number(config, "fee", 0.001);
    r.init_pos = request_number(config, "init_pos", 50.0) / 100.0;
    r.mode = request_text(config, "grid_mode", "等比模式");
    r.lo = std::max(0.5, request_number(config, "grid_lo", 1.0));
    r.hi = std::min(100.0, request_number(config, "grid_hi", 10.0));
    r.step = request_number(config, "grid_step", 1.0);
    r.ratio_lo = request_number(config, "ratio_lo", 5.0);
    r.ratio_hi = request_number(config, "ratio_hi", 30.0);
    r.ratio_step = request_number(config, "ratio_step", 5.0);
    if (r.ratio_step <= 0 || r.ratio_step > 100)
        r.ratio_step = 5.0;
    r.start = request_text(config, "start");
    r.end = request_text(config, "end");
    r.freq = request_text(config, "freq", "1d");
    r.sell_after = request_text(config, "sell_after", "wait");
    if (r.sell_after != "wait" && r.sell_after != "init" && r.sell_after != "drop")
        r.sell_after = "wait";
    r.rebuild_drop_pct = soft_request_number(config, "rebuild_drop_pct", 0.0);
    if (r.hi < r.lo)
        std::swap(r.lo, r.hi);
    if (r.ratio_hi < r.ratio_lo)
        std::swap(r.ratio_lo, r.ratio_hi);
    return r;
}

// The run's stop test handed to the client while it lives.
class ClientStopTest {
public:
    ClientStopTest(BarClient& client, const std::function<bool()>& should_stop) : client_(client)
    {
        client_.set_stop_test(should_stop);
    }
    ~ClientStopTest() { client_.set_stop_test({}); }
    ClientStopTest(const ClientStopTest&) = delete;
    ClientStopTest& operator=(const ClientStopTest&) = delete;

private:
    BarClient& client_;
};

// The client's synthetic fallback off while it lives, restored however the
// scope is left.
class SyntheticOff {
public:
    explicit SyntheticOff(BarClient& client) : client_(client), previous_(client.synthetic_fallback())
    {
        client_.set_synthetic_fallback(false);
    }
    ~SyntheticOff() { client_.set_synthetic_fallback(previous_); }
    SyntheticOff(const SyntheticOff&) = delete;
    SyntheticOff& operator=(const SyntheticOff&) = delete;

private:
    BarClient& client_;
    bool previous_;
};

bool stop_asked(const std::function<bool()>& should_stop)
{
    return should_stop && should_stop();
}

// The cooling pause before the retry, cut short by a stop.
bool pause_unless_stopped(const std::function<bool()>& should_stop)
{
    for (double waited = 0; waited < kRetryPause - 1e-9; waited += kStopPollSeconds) {
        if (stop_asked(should_stop))
            return false;
        pause_seconds(std::min(kStopPollSeconds, kRetryPause - waited));
    }
    return !stop_asked(should_stop);
}

double elapsed_ms(double since)
{
    return round_half_even((wall_seconds() - since) * 1000.0, 1);
}

Json stopped_record(const std::string& gran, const std::vector<std::string>& codes)
{
    return Json{{"type", "grid"}, {"stopped", true}, {"gran", gran}, {"codes", codes}};
}

// Bars usable for a daily roll-up: those with an open, a high and a low.
BarList aggregatable(const BarList& bars)
{
    BarList usable;
    for (const BarRecord& bar : bars)
        if (bar.open && bar.high && bar.low)
            usable.push_back(bar);
    return usable;
}

struct FetchedBars {
    CodeBars minutes_or_days; // at the run's level, request order
    CodeBars daily;           // every code, empty lists included
};

// Fetches the run's bars, past those the level probe fetched already;
// nullopt when a stop was asked.
std::optional<FetchedBars> fetch_run_bars(BarClient& client, const GridRequest& r, const std::string& gran,
                                          const std::function<bool()>& should_stop, const ProgressCallback& progress_cb,
                                          CodeBars probed)
{
    reset_source_health();
    CodeBars fetched = std::move(probed);
    std::vector<std::string> rest;
    for (const auto& [code, bars] : fetched)
        client.log_kept_usage(code, r.start, r.end, gran, "qfq");
    for (const std::string& code : r.codes)
        if (!bars_of(fetched, code))
            rest.push_back(code);
    // The fetch fills the bar from 5 % to 15 %, one step per code tried; the
    // text counts only the codes whose bars came.
    const std::size_t already = fetched.size();
    const FetchProgress on_code_done = [&progress_cb, already](std::size_t got, std::size_t done, std::size_t total) {
        if (!progress_cb)
            return;
        char text[64];
        std::snprintf(text, sizeof text, "正在获取行情 %zu/%zu…", got + already, total + already);
        progress_cb(0.05 + 0.10 * static_cast<double>(done + already) / static_cast<double>(total + already), text);
    };
    // Said at once, so that a wait on the first code shows how far it got.
    on_code_done(0, 0, rest.size());
    for (auto& more : _all_strategy_bars(client, rest, gran, r.start, r.end, "qfq", should_stop, on_code_done))
        fetched.push_back(std::move(more));
    if (stop_asked(should_stop))
        return std::nullopt;
    if (fetched.size() < r.codes.size()) {
        if (!pause_unless_stopped(should_stop))
            return std::nullopt;
        reset_source_health();
        for (const std::string& code : r.codes) {
            if (bars_of(fetched, code))
                continue;
            if (stop_asked(should_stop))
                return std::nullopt;
            BarList bars;
            try {
                bars = client.get_one(code, r.start, r.end, gran, "qfq");
            } catch (const std::exception&) {
                bars.clear();
            }
            if (!bars.empty())
                fetched.emplace_back(code, std::make_shared<const BarList>(sorted_unique_bars(std::move(bars))));
        }
    }

    FetchedBars out;
    for (const std::string& code : r.codes)
        if (SharedBars bars = bars_of(fetched, code))
            out.minutes_or_days.emplace_back(code, bars);
    // The alignment below replaces lists; no second owner may keep the old.
    fetched.clear();
    if (out.minutes_or_days.empty())
        return out;

    CodeBars adjusted_daily;
    if (gran != "1d") {
        adjusted_daily = _all_strategy_bars(client, r.codes, "1d", r.start, r.end, "qfq", should_stop);
        if (stop_asked(should_stop))
            return std::nullopt;
    }
    for (const std::string& code : r.codes) {
        const SharedBars bars = bars_of(out.minutes_or_days, code);
        if (gran == "1d") {
            out.daily.emplace_back(code, bars ? bars : std::make_shared<const BarList>());
        } else if (SharedBars daily = bars_of(adjusted_daily, code)) {
            out.daily.emplace_back(code, daily);
        } else {
            out.daily.emplace_back(
                code,
                std::make_shared<const BarList>(_agg_minutes_to_daily(bars ? aggregatable(*bars) : BarList{}, code)));
        }
    }
    if (gran != "1d")
        _align_minute_to_daily(out.minutes_or_days, out.daily);
    return out;
}

} // namespace

BacktestResult run_grid(BarClient& client, const Json& config, const ProgressCallback& progress_cb,
                        const std::function<bool()>& should_stop, std::size_t max_workers)
{
    const double t0 = wall_seconds();
    std::vector<std::string> codes = parse_codes(request_text(config, "codes"));
    if (codes.empty())
        return BacktestResult(Json{{"type", "grid"}, {"error", "请至少输入一个股票代码"}});
    const GridRequest r = read_grid_request(config, std::move(codes));

    if (progress_cb)
        progress_cb(0.05, "正在获取行情…");
    std::string gran;
    double fetch_ms = 0.0;
    std::optional<FetchedBars> fetched;
    {
        // Off for the probe too, so that no made-up bar enters the client's
        // cache and comes back in the real fetch.
        SyntheticOff synthetic_off(client);
        const ClientStopTest stop_test(client, should_stop);
        CodeBars probed;
        gran = _auto_pick_freq(client, r.codes, r.start, r.end, "qfq", r.freq, &probed);
        const double t_fetch0 = wall_seconds();
        if (!stop_asked(should_stop))
            fetched = fetch_run_bars(client, r, gran, should_stop, progress_cb, std::move(probed));
        fetch_ms = elapsed_ms(t_fetch0);
    }
    if (!fetched)
        return BacktestResult(stopped_record(gran, r.codes));
    if (fetched->minutes_or_days.empty())
        return BacktestResult(Json{{"type", "grid"},
                                   {"gran", gran},
                                   {"strategies", Json::array()},
                                   {"codes", r.codes},
                                   {"error", no_bars_error(client)}});

    char text[96];
    std::snprintf(text, sizeof text, "开始网格回测(颗粒度:%s)…", gran.c_str());
    if (progress_cb)
        progress_cb(0.15, text);

    const std::vector<double> buy_vals = _grid_sweep(r.lo, r.hi, r.step);
    const std::vector<double> ratio_vals = _pct_range(r.ratio_lo, r.ratio_hi, r.ratio_step);
    std::vector<std::shared_ptr<const GridVariant>> variants;
    for (double bg : buy_vals)
        for (double ratio : ratio_vals)
            variants.push_back(std::make_shared<const GridVariant>(make_grid_variant(bg, ratio, r.mode)));
    if (variants.empty())
        return BacktestResult(Json{{"type", "grid"}, {"error", "网格区间/比例配置无效"}});

    const double t_compute0 = wall_seconds();
    const GridTimeline timeline(fetched->minutes_or_days);
    const CodeBars& daily = fetched->daily;
    std::atomic<bool> cancel{false};
    std::vector<std::optional<GridStrategy>> results(variants.size());
    std::vector<std::exception_ptr> failures(variants.size());
    {
        TaskPool<GridStrategy> pool(std::min(std::max<std::size_t>(1, max_workers), variants.size()));
        for (const auto& variant : variants)
            pool.submit([&, variant] {
                GridParams p;
                p.capital = r.capital;
                p.fee = r.fee;
                p.init_pos = r.init_pos;
                p.grid_w = variant->grid_w;
                p.ratio = variant->ratio / 100.0;
                p.mode = r.mode;
                p.sell_after = r.sell_after;
                p.rebuild_drop_pct = r.rebuild_drop_pct;
                GridStrategy strategy = _grid_shared_trade(timeline, p, &daily, &cancel);
                strategy.params = variant;
                strategy.gran = gran;
                return strategy;
            });
        std::size_t done = 0;
        while (!pool.finished()) {
            auto next = pool.next_done_within(std::chrono::milliseconds(50));
            if (stop_asked(should_stop)) {
                cancel = true;
                pool.cancel_queued();
                break;
            }
            if (!next)
                continue;
            results[next->index] = std::move(next->value);
            failures[next->index] = next->error;
            ++done;
            std::snprintf(text, sizeof text, "回测 %zu/%zu", done, variants.size());
            if (progress_cb)
                progress_cb(0.15 + 0.75 * static_cast<double>(done) / static_cast<double>(variants.size()), text);
        }
    }
    if (stop_asked(should_stop))
        return BacktestResult(stopped_record(gran, r.codes));
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);

    const double compute_ms = elapsed_ms(t_compute0);
    const double total_ms = elapsed_ms(t0);
    std::vector<GridStrategy> strategies;
    for (std::optional<GridStrategy>& result : results)
        if (result)
            strategies.push_back(std::move(*result));
    std::stable_sort(strategies.begin(), strategies.end(),
                     [](const GridStrategy& a, const GridStrategy& b) { return a.total_return > b.total_return; });

    Json record = Json::object();
    record["type"] = "grid";
    record["strategies"] = Json::array();
    record["codes"] = r.codes;
    record["mode"] = r.mode;
    record["grid_vals"] = buy_vals;
    record["ratio_vals"] = ratio_vals;
    record["gran"] = gran;
    record["fetch_ms"] = fetch_ms;
    record["compute_ms"] = compute_ms;
    record["total_ms"] = total_ms;
    record["n_strategies"] = strategies.size();
    return BacktestResult(record, std::move(strategies));
}

} // namespace brindle::bt
