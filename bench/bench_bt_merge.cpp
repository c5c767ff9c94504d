// The 5-minute merge of 57,000 one-minute rows (about 236 trading days of
// 241 rows) against a loop that only reads date, open, high, low, close and
// volume of the same rows, in the same run. Prints the ratio.
#include <benchmark/benchmark.h>
#include "seconds_reporter.h"

#include <cstdio>
#include <map>
#include <random>

#include "bt_core/minute_merge.h"

namespace {

using brindle::bt::BarList;
using brindle::bt::BarRecord;
using brindle::bt::SharedBars;

SharedBars minute_rows()
{
    static const SharedBars rows = [] {
        auto bars = std::make_shared<BarList>();
        std::mt19937 gen(11);
        std::normal_distribution<double> step(0.0, 0.01);
        double price = 10.0;
        for (int day = 0; bars->size() < 57000; ++day) {
            const std::int64_t ymd = 20240102 + (day / 28) * 100 + day % 28;
            for (int m = 570; m <= 900 && bars->size() < 57000; ++m) {
                if (m > 690 && m <= 780)
                    continue;
                BarRecord bar;
                bar.date = ymd * 1000000 + (m / 60) * 10000 + (m % 60) * 100;
                bar.open = price;
                price *= 1.0 + step(gen);
                bar.high = std::max(*bar.open, price) + 0.01;
                bar.low = std::min(*bar.open, price) - 0.01;
                bar.close = price;
                bar.volume = 1000;
                bar.amount = 1000 * price;
                bars->push_back(bar);
            }
        }
        return SharedBars(bars);
    }();
    return rows;
}

void BM_Merge5m(benchmark::State& state)
{
    const SharedBars rows = minute_rows();
    for (auto _ : state)
        benchmark::DoNotOptimize(brindle::bt::_merge_minutes_to_period(rows, "5m"));
}

void BM_ReadRows(benchmark::State& state)
{
    const SharedBars rows = minute_rows();
    for (auto _ : state) {
        double sum = 0.0;
        std::int64_t dates = 0;
        for (const BarRecord& bar : *rows) {
            dates += bar.date;
            sum += *bar.open + *bar.high + *bar.low + bar.close + *bar.volume;
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(dates);
    }
}

BENCHMARK(BM_Merge5m)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ReadRows)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    SecondsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double merge = reporter.seconds_["BM_Merge5m"];
    const double read = reporter.seconds_["BM_ReadRows"];
    if (merge > 0 && read > 0)
        std::printf("5m merge of 57000 rows %.3f ms, reading loop %.3f ms, ratio %.1fx\n", merge * 1000, read * 1000,
                    merge / read);
    benchmark::Shutdown();
    return 0;
}
