// The market data layer on a local HTTPS stand-in of the services:
// market_fetch_quotes for 120 keys (three batches through the source chain)
// against three bare _market_http_get calls that fetch the same bodies, and
// the reply parsers on a 50-quote answer and a 241-minute day, and how soon
// a stop ends a quote request the server holds. Prints the ratios at the end.
#include <benchmark/benchmark.h>
#include "seconds_reporter.h"

#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

#include "Calendar/marketdata/fake_market.h"
#include "Calendar/marketdata/intraday_parsers.h"
#include "Calendar/marketdata/market_quotes.h"
#include "Calendar/marketdata/quote_parsers.h"
#include "net_ssl/http/http_abort.h"
#include "net_ssl/http/http_get.h"

namespace {

using namespace brindle;

QStringList bench_keys(int n)
{
    QStringList keys;
    for (int i = 0; i < n; ++i)
        keys << QStringLiteral("%1%2").arg(i % 2 ? "sz" : "sh").arg(600000 + i);
    return keys;
}

std::string tencent_answer(const QStringList& keys)
{
    std::string out;
    for (const QString& key : keys) {
        QStringList f;
        for (int i = 0; i < 88; ++i)
            f << QString::number(i * 1.25, 'f', 2);
        f[1] = "贵州茅台";
        f[2] = key.right(6);
        out += QStringLiteral("v_%1=\"%2\";\n").arg(key, f.join('~')).toStdString();
    }
    return out;
}

std::string em_answer(int n)
{
    std::string out = R"({"rc":0,"data":{"total":50,"diff":[)";
    for (int i = 0; i < n; ++i)
        out += (i ? "," : "") + std::string(R"({"f2":1700.5,"f3":-0.73,"f4":-12.5,"f6":123456789.0,"f8":0.25,)")
            + R"("f10":1.2,"f12":")" + std::to_string(600000 + i) + R"(","f13":1,"f14":"贵州茅台"})";
    return out + "]}}";
}

std::string sina_answer(int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) {
        std::string f = "平安银行,11.0,10.9,11.2,11.5,10.8,11.1,11.2,123456,1234567";
        for (int k = 10; k < 33; ++k)
            f += ",1";
        out += "var hq_str_sz" + std::to_string(100000 + i) + "=\"" + f + "\";\n";
    }
    return out;
}

QStringList day_minutes()
{
    QStringList t;
    for (int m = 570; m <= 690; ++m)
        t << QStringLiteral("%1%2").arg(m / 60, 2, 10, QLatin1Char('0')).arg(m % 60, 2, 10, QLatin1Char('0'));
    for (int m = 781; m <= 900; ++m)
        t << QStringLiteral("%1%2").arg(m / 60, 2, 10, QLatin1Char('0')).arg(m % 60, 2, 10, QLatin1Char('0'));
    return t; // 241 minutes
}

QString tencent_day()
{
    QStringList rows;
    int i = 0;
    for (const QString& t : day_minutes()) {
        ++i;
        rows << QStringLiteral("\"%1 %2 %3 %4\"").arg(t).arg(10 + i * 0.01, 0, 'f', 2).arg(i * 100).arg(i * 100500);
    }
    return QStringLiteral(R"({"code":0,"data":{"sh600519":{"data":{"data":[%1],"date":"20250102"},)"
                          R"("qt":{"sh600519":["1","贵州茅台","600519","10.5","9.9"]}}}})")
        .arg(rows.join(','));
}

QString em_day()
{
    QStringList rows;
    int i = 0;
    for (const QString& t : day_minutes()) {
        ++i;
        rows << QStringLiteral("\"2025-01-02 %1:%2,10.0,%3,10.1,9.9,%4,%5,10.0\"")
                    .arg(t.left(2), t.mid(2))
                    .arg(10 + i * 0.01, 0, 'f', 2)
                    .arg(100 + i % 7)
                    .arg(100500 + i);
    }
    return QStringLiteral(R"({"data":{"preClose":9.9,"trends":[%1]}})").arg(rows.join(','));
}

testmarket::FakeMarket& fake()
{
    static testmarket::FakeMarket m;
    return m;
}

void answer_tencent_quotes()
{
    fake().on("tq8", [](const testmarket::Hit& h) {
        const QString list = QString::fromStdString(h.target.substr(8, h.target.find('&') - 8));
        return testnet::TestReply::text(tencent_answer(list.split(',')));
    });
}

void BM_FetchQuotes120(benchmark::State& state)
{
    const QStringList keys = bench_keys(120);
    for (auto _ : state)
        benchmark::DoNotOptimize(market_fetch_quotes(keys));
}

void BM_BareGets3(benchmark::State& state)
{
    const QStringList keys = bench_keys(120);
    const MarketEndpoints ep = fake().endpoints();
    for (auto _ : state)
        for (int b = 0; b < 3; ++b)
            benchmark::DoNotOptimize(
                _market_http_get(ep.tencent_quote_utf8 + "/utf8/q=" + keys.mid(b * 50, 50).join(',') + "&_t=1"));
}

void BM_ParseTencent50(benchmark::State& state)
{
    const QString raw = QString::fromStdString(tencent_answer(bench_keys(50)));
    for (auto _ : state)
        benchmark::DoNotOptimize(_parse_quotes_tencent(raw));
}
void BM_ParseEastMoney50(benchmark::State& state)
{
    const QString raw = QString::fromStdString(em_answer(50));
    for (auto _ : state)
        benchmark::DoNotOptimize(_parse_quotes_em(raw));
}
void BM_ParseSina50(benchmark::State& state)
{
    const QString raw = QString::fromStdString(sina_answer(50));
    for (auto _ : state)
        benchmark::DoNotOptimize(_parse_quotes_sina(raw));
}
void BM_ParseMinuteTencent241(benchmark::State& state)
{
    const QString raw = tencent_day();
    for (auto _ : state)
        benchmark::DoNotOptimize(_parse_minute_tencent(raw, "sh600519"));
}
void BM_ParseMinuteEastMoney241(benchmark::State& state)
{
    const QString raw = em_day();
    for (auto _ : state)
        benchmark::DoNotOptimize(_parse_minute_em(raw, "sh600519"));
}

// From the stop of a worker whose first quote request the server holds to
// the worker's return.
void BM_StopEndsAHeldQuoteRequest(benchmark::State& state)
{
    const QStringList keys = bench_keys(120);
    fake().hang("tq8", 30000);
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        const std::size_t before = fake().hits().size();
        std::thread worker([&] {
            HttpAbortScope scope(stop);
            try {
                market_fetch_quotes(keys);
            } catch (const std::exception&) {
            }
        });
        while (fake().hits().size() == before)
            std::this_thread::yield();
        const auto asked = std::chrono::steady_clock::now();
        stop = true;
        worker.join();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
    }
    answer_tencent_quotes();
}

BENCHMARK(BM_FetchQuotes120)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BareGets3)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ParseTencent50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseEastMoney50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseSina50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseMinuteTencent241)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseMinuteEastMoney241)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StopEndsAHeldQuoteRequest)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    brindle::testnet::trusted_test_pki();
    MarketEndpoints::set_current(fake().endpoints());
    answer_tencent_quotes();
    benchmark::Initialize(&argc, argv);
    SecondsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& s = reporter.seconds_;
    if (s["BM_FetchQuotes120"] > 0 && s["BM_BareGets3"] > 0)
        std::printf("120 quotes: market_fetch_quotes %.2f ms, three bare GETs %.2f ms, ratio %.2fx\n",
                    s["BM_FetchQuotes120"] * 1e3, s["BM_BareGets3"] * 1e3, s["BM_FetchQuotes120"] / s["BM_BareGets3"]);
    std::printf("parsers: 50 quotes tencent %.1f us, eastmoney %.1f us, sina %.1f us; 241 minutes tencent %.1f us, "
                "eastmoney %.1f us\n",
                s["BM_ParseTencent50"] * 1e6, s["BM_ParseEastMoney50"] * 1e6, s["BM_ParseSina50"] * 1e6,
                s["BM_ParseMinuteTencent241"] * 1e6, s["BM_ParseMinuteEastMoney241"] * 1e6);
    if (s["BM_StopEndsAHeldQuoteRequest"] > 0 && s["BM_BareGets3"] > 0)
        std::printf("a stop ends a held quote request in %.1f ms, %.1fx one bare GET (%.2f ms)\n",
                    s["BM_StopEndsAHeldQuoteRequest"] * 1e3,
                    s["BM_StopEndsAHeldQuoteRequest"] / (s["BM_BareGets3"] / 3), s["BM_BareGets3"] / 3 * 1e3);
    benchmark::Shutdown();
    return 0;
}
