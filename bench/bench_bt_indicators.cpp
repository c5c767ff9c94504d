// The indicator suite of all ten types on 5,000 daily bars (classic
// signals, template signals and display series) against a loop that only
// reads the same closes, highs and lows, in the same run. Prints the ratio.
#include <benchmark/benchmark.h>
#include "seconds_reporter.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <random>

#include "bt_core/classic_signals.h"
#include "bt_core/engine_tables.h"
#include "bt_core/indicator_display.h"
#include "bt_core/signal_templates.h"

namespace {

using brindle::bt::Series;

struct DailySeries {
    Series close, high, low;
};

const DailySeries& daily_series()
{
    static const DailySeries series = [] {
        DailySeries s;
        std::mt19937 gen(5);
        std::normal_distribution<double> step(0.0, 0.015);
        double price = 30.0;
        for (int i = 0; i < 5000; ++i) {
            price *= 1 + step(gen);
            s.close.push_back(price);
            s.high.push_back(price * 1.01);
            s.low.push_back(price * 0.99);
        }
        return s;
    }();
    return series;
}

void BM_TenTypesSuite(benchmark::State& state)
{
    const DailySeries& s = daily_series();
    for (auto _ : state)
        for (std::string_view type : brindle::bt::INDICATOR_TYPES) {
            const std::string name(type);
            benchmark::DoNotOptimize(brindle::bt::compute_indicator(name, s.close, s.high, s.low));
            benchmark::DoNotOptimize(
                brindle::bt::indicator_signals_cond(name, s.close, s.high, s.low, "超卖上穿水平线L", "MACD死叉"));
            benchmark::DoNotOptimize(brindle::bt::indicator_display_series(name, s.close, s.high, s.low));
        }
}

void BM_ReadSeries(benchmark::State& state)
{
    const DailySeries& s = daily_series();
    for (auto _ : state) {
        double sum = 0.0;
        for (std::size_t i = 0; i < s.close.size(); ++i)
            sum += s.close[i] + s.high[i] + s.low[i];
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_TenTypesSuite)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ReadSeries)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    SecondsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double suite = reporter.seconds_["BM_TenTypesSuite"];
    const double read = reporter.seconds_["BM_ReadSeries"];
    if (suite > 0 && read > 0)
        std::printf("indicator suite of ten types on 5000 bars %.3f ms, reading loop %.4f ms, ratio %.0fx\n",
                    suite * 1000, read * 1000, suite / read);
    benchmark::Shutdown();
    return 0;
}
