// The grid backtest on 1,000,000 one-minute bars (four codes, a seeded walk
// of about 1,040 trading days x 241 bars, held as the engine holds them):
// a loop that only reads date, open, high, low and close of every bar; one
// variant of the shared-pool simulation over the same bars (with and without
// laying out the timeline first); and run_grid of the default 60-variant
// sweep on 1, 2 and 6 threads with the peak resident memory of each.
#include <benchmark/benchmark.h>
#include "seconds_reporter.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "bt_core/grid_driver.h"
#include "bt_core/grid_simulation.h"
#include "bt_core/session_clock.h"

namespace {

using namespace brindle::bt;

constexpr int kDays = 1040;
constexpr const char* kCodes[] = {"600000", "000001", "300750", "688981"};

// Weekdays from 2021-01-04 on, as YYYYMMDD.
std::vector<std::int64_t> trading_days()
{
    std::vector<std::int64_t> days;
    std::chrono::sys_days day = std::chrono::year{2021} / std::chrono::January / 4;
    while (static_cast<int>(days.size()) < kDays) {
        const std::chrono::weekday wd{day};
        if (wd != std::chrono::Saturday && wd != std::chrono::Sunday) {
            const std::chrono::year_month_day ymd{day};
            days.push_back(static_cast<int>(ymd.year()) * 10000 + static_cast<unsigned>(ymd.month()) * 100
                           + static_cast<unsigned>(ymd.day()));
        }
        day += std::chrono::days{1};
    }
    return days;
}

struct BenchBars {
    CodeBars minutes;
    CodeBars daily;
};

const BenchBars& bench_bars()
{
    static const BenchBars bars = [] {
        BenchBars out;
        const std::vector<std::int64_t> days = trading_days();
        std::mt19937 gen(2024);
        std::normal_distribution<double> step(0.0, 0.0015);
        double start = 8.0;
        for (const char* code : kCodes) {
            auto list = std::make_shared<BarList>();
            list->reserve(days.size() * 241);
            double price = start;
            start *= 2.3;
            for (std::int64_t day : days) {
                for (int m = 570; m <= 900; ++m) {
                    if (m > 690 && m <= 780)
                        continue;
                    BarRecord bar;
                    bar.date = day * 10000 + (m / 60) * 100 + m % 60;
                    bar.open = price;
                    price *= 1.0 + step(gen);
                    bar.high = std::max(*bar.open, price) * 1.0005;
                    bar.low = std::min(*bar.open, price) * 0.9995;
                    bar.close = price;
                    bar.volume = 1000;
                    list->push_back(bar);
                }
            }
            out.daily.emplace_back(code, std::make_shared<const BarList>(_agg_minutes_to_daily(*list)));
            out.minutes.emplace_back(code, std::move(list));
        }
        return out;
    }();
    return bars;
}

// Serves the prepared bars as the data server would: a fresh copy per fetch.
class PreparedBarClient : public BarClient {
public:
    BarList get_one(const std::string& code, const std::string&, const std::string&, const std::string& frequency,
                    const std::optional<std::string>&, const BarFields&, bool) override
    {
        const SharedBars bars = bars_of(frequency == "1d" ? bench_bars().daily : bench_bars().minutes, code);
        return bars ? *bars : BarList{};
    }
    std::optional<std::string> last_source() const override { return "tickvault"; }
    bool synthetic_fallback() const override { return synthetic_; }
    void set_synthetic_fallback(bool on) override { synthetic_ = on; }
    bool online_fallback() const override { return false; }
    void set_online_fallback(bool) override { }
    bool force_minute() const override { return true; }
    void set_force_minute(bool) override { }
    bool prefer_tickvault() const override { return true; }
    std::string source_tag() const override { return "bench"; }
    void set_fq(const std::string&) override { }
    void reset_source_stats() override { }
    void set_base(const std::optional<std::string>&, std::optional<int>, const std::optional<std::string>&) override { }
    std::pair<bool, std::string> check_reachable(double) override { return {true, {}}; }
    std::vector<SourceBreakdownRow> source_breakdown() const override { return {}; }

private:
    bool synthetic_ = false;
};

GridParams default_variant()
{
    GridParams p;
    p.capital = 1000000;
    p.fee = 0.001;
    p.init_pos = 0.5;
    p.grid_w = 1.0;
    p.ratio = 0.05;
    return p;
}

long peak_rss_kb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

void reset_peak_rss()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::map<int, long> peak_by_threads;
std::map<int, std::size_t> trades_by_threads;
std::map<int, std::pair<double, double>> fetch_compute_ms;

void BM_ReadBars(benchmark::State& state)
{
    const CodeBars& bars = bench_bars().minutes;
    for (auto _ : state) {
        double sum = 0.0;
        std::int64_t dates = 0;
        for (const auto& [code, list] : bars)
            for (const BarRecord& bar : *list) {
                dates += bar.date;
                sum += *bar.open + *bar.high + *bar.low + bar.close;
            }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(dates);
    }
}

void BM_OneVariant(benchmark::State& state)
{
    const BenchBars& bars = bench_bars();
    for (auto _ : state)
        benchmark::DoNotOptimize(_grid_shared_trade(bars.minutes, default_variant(), &bars.daily));
}

void BM_OneVariantOnSharedTimeline(benchmark::State& state)
{
    const BenchBars& bars = bench_bars();
    const GridTimeline timeline(bars.minutes);
    for (auto _ : state)
        benchmark::DoNotOptimize(_grid_shared_trade(timeline, default_variant(), &bars.daily));
}

void BM_RunGrid(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    bench_bars();
    PreparedBarClient client;
    const nlohmann::ordered_json request{
        {"codes", "600000 000001 300750 688981"}, {"start", "20210104"}, {"end", "20250101"}, {"freq", "1m"}};
    for (auto _ : state) {
        reset_peak_rss();
        const BacktestResult result = run_grid(client, request, {}, {}, static_cast<std::size_t>(threads));
        peak_by_threads[threads] = peak_rss_kb();
        std::size_t trades = 0;
        for (const GridStrategy& s : result.strategies())
            trades += s.combined.size();
        trades_by_threads[threads] = trades;
        fetch_compute_ms[threads] = {result.record()["fetch_ms"].get<double>(),
                                     result.record()["compute_ms"].get<double>()};
        benchmark::DoNotOptimize(result);
    }
}

BENCHMARK(BM_ReadBars)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OneVariant)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OneVariantOnSharedTimeline)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RunGrid)->Arg(1)->Arg(2)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    reset_peak_rss();
    bench_bars();
    std::size_t n = 0;
    for (const auto& [code, list] : bench_bars().minutes)
        n += list->size();
    std::printf("%zu one-minute bars of %zu codes; peak RSS with the bars made: %ld KiB\n", n,
                bench_bars().minutes.size(), peak_rss_kb());
    SecondsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double read = reporter.seconds_["BM_ReadBars"];
    const double one = reporter.seconds_["BM_OneVariant"];
    const double shared = reporter.seconds_["BM_OneVariantOnSharedTimeline"];
    if (read > 0 && one > 0)
        std::printf("reading loop %.1f ms; one variant %.1f ms (%.1fx), on a shared timeline %.1f ms (%.1fx)\n",
                    read * 1000, one * 1000, one / read, shared * 1000, shared / read);
    // The record of the one variant without its bars, to compare runs of
    // two builds: a faster engine must give the same digest.
    const GridStrategy checked = _grid_shared_trade(GridTimeline(bench_bars().minutes), default_variant());
    const std::string record = grid_strategy_to_json(checked, false).dump();
    std::uint64_t digest = 14695981039346656037ull;
    for (unsigned char ch : record)
        digest = (digest ^ ch) * 1099511628211ull;
    std::printf("one variant's record without bars: %zu trades, %zu bytes, FNV-1a %016llx\n", checked.combined.size(),
                record.size(), static_cast<unsigned long long>(digest));
    for (const auto& [threads, peak] : peak_by_threads)
        std::printf("run_grid, 60 variants, %d thread(s): fetch %.0f ms, compute %.0f ms, peak RSS %ld KiB, "
                    "%zu trades in all\n",
                    threads, fetch_compute_ms[threads].first, fetch_compute_ms[threads].second, peak,
                    trades_by_threads[threads]);
    benchmark::Shutdown();
    return 0;
}
