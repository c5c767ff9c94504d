// The Tickvault client's bar fetch chain against its reference in the same
// run:
// - get_one of one year of 1-minute bars (2025, 36 ten-day batches) for 8
//   codes on 8 threads, a new client each round and no disk cache, from a
//   local fake server, against the same 288 batch URLs fetched with bare
//   _http_get calls on 8 threads (transport only: no decoding, no rows);
// - source_breakdown of a 10,000-entry source log, against a plain copy
//   and stable sort of the same log by level.
// Prints the ratios at the end.
#include <benchmark/benchmark.h>
#include "seconds_reporter.h"

#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

#include "Calendar/core/data_paths.h"
#include "bt_core/engine_settings.h"
#include "bt_core/keepalive_transport.h"
#include "bt_core/response_cache.h"
#include "bt_core/tickvault_client.h"
#include "bt_core/tickvault_fake_server.h"

namespace {

using namespace brindle::bt;

constexpr int kCodes = 8;
const char* const kCodeList[kCodes] = {"600519", "000001", "000002", "600036", "601318", "000858", "300750", "002594"};

test::FakeTickvault& fake()
{
    static test::FakeTickvault server;
    return server;
}

void BM_GetOneYearOfMinutes(benchmark::State& state)
{
    const int port = fake().port();
    std::size_t bars = 0;
    for (auto _ : state) {
        TickvaultClient client("127.0.0.1", port, 30.0, false, false);
        std::atomic<std::size_t> total{0};
        std::vector<std::thread> threads;
        for (int c = 0; c < kCodes; ++c)
            threads.emplace_back(
                [&, c] { total += client.get_one(kCodeList[c], "20250101", "20251231", "1m").size(); });
        for (auto& t : threads)
            t.join();
        bars = total;
    }
    state.counters["bars"] = double(bars);
}

void BM_BareBatchGets(benchmark::State& state)
{
    TickvaultClient urls("127.0.0.1", fake().port(), 30.0, false, false);
    std::vector<std::string> list;
    for (const char* code : kCodeList)
        for (int m = 1; m <= 12; ++m)
            for (int k = 0; k <= 3; ++k) {
                char prefix[16];
                std::snprintf(prefix, sizeof prefix, "2025%02d%d", m, k);
                list.push_back(urls._query_url("分钟k", code, "", "", true, "vals", prefix));
            }
    for (auto _ : state) {
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kCodes; ++t)
            threads.emplace_back([&] {
                for (std::size_t i = next++; i < list.size(); i = next++)
                    benchmark::DoNotOptimize(_http_get(list[i], 30.0));
            });
        for (auto& t : threads)
            t.join();
    }
    state.counters["requests"] = double(list.size());
}

std::vector<SourceLogEntry> big_log()
{
    static const char* levels[] = {"日线", "1分钟", "5分钟", "60分钟", "周线"};
    static const char* sources[] = {"tickvault", "tencent", "ths", "eastmoney", "synthetic", "tickvault(远程)"};
    std::vector<SourceLogEntry> log;
    for (int i = 0; i < 10000; ++i) {
        const int month = 1 + i % 12;
        char start[16], end[16];
        std::snprintf(start, sizeof start, "2025%02d%02d", month, 1 + i % 20);
        std::snprintf(end, sizeof end, "2025%02d%02d", month, 8 + i % 20);
        log.push_back({"1d", levels[i % 5], sources[i % 6], std::to_string(600000 + i % 800), start, end, 100});
    }
    return log;
}

void BM_SourceBreakdown(benchmark::State& state)
{
    const auto log = big_log();
    for (auto _ : state)
        benchmark::DoNotOptimize(_source_breakdown(log));
}

void BM_CopyAndSortLog(benchmark::State& state)
{
    const auto log = big_log();
    for (auto _ : state) {
        auto copy = log;
        std::stable_sort(copy.begin(), copy.end(),
                         [](const SourceLogEntry& a, const SourceLogEntry& b) { return a.level < b.level; });
        benchmark::DoNotOptimize(copy);
    }
}

BENCHMARK(BM_GetOneYearOfMinutes)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_BareBatchGets)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_SourceBreakdown)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CopyAndSortLog)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir data;
    brindle::set_data_dir_override(data.path());
    reload_engine([](const char* name) -> std::optional<std::string> {
        return std::string(name) == "TICKVAULT_URL" ? std::optional<std::string>("") : std::nullopt;
    });
    set_default_cache_dir("");
    benchmark::Initialize(&argc, argv);
    SecondsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& s = reporter.seconds_;
    if (s.count("BM_GetOneYearOfMinutes") && s.count("BM_BareBatchGets"))
        std::printf("get_one / bare _http_get: %.2f\n", s["BM_GetOneYearOfMinutes"] / s["BM_BareBatchGets"]);
    if (s.count("BM_SourceBreakdown") && s.count("BM_CopyAndSortLog"))
        std::printf("source_breakdown / copy and sort: %.2f\n", s["BM_SourceBreakdown"] / s["BM_CopyAndSortLog"]);
    benchmark::Shutdown();
    return 0;
}
