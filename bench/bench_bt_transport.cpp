// The backtest engine's transport and disk cache, each against its
// reference in the same run:
// - 200 _http_get calls spread over 8 threads to a local HTTPS server
//   (each thread keeps its connection) against the same 200 requests with a
//   new connection (TCP + TLS handshake) each;
// - 200 cache hits (_cache_get: folder check, header, expiry, body) against
//   plain whole-file reads of the same 200 files.
// Prints the ratios at the end.
#include <benchmark/benchmark.h>
#include "seconds_reporter.h"

#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <map>
#include <thread>

#include "bt_core/keepalive_transport.h"
#include "bt_core/response_cache.h"
#include "net_ssl/opener.h"
#include "support_net/test_http_server.h"
#include "support_net/trusted_test_pki.h"

namespace {

using brindle::testnet::TestHttpServer;

constexpr int kCalls = 200;
constexpr int kThreads = 8;

TestHttpServer& bt_server()
{
    static TestHttpServer s(brindle::testnet::trusted_test_pki().valid.cert,
                            brindle::testnet::trusted_test_pki().valid.key);
    static const bool ready = [] {
        s.set_handler([](const brindle::testnet::TestRequest&) {
            return brindle::testnet::TestReply::text(std::string(2048, 'k'));
        });
        return true;
    }();
    (void)ready;
    return s;
}

template <typename Call> void on_threads(Call call)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&call] {
            for (int i = 0; i < kCalls / kThreads; ++i)
                call();
        });
    for (auto& thread : threads)
        thread.join();
}

void BM_HttpGetKeepAlive(benchmark::State& state)
{
    const std::string url = bt_server().url("/tickvault?cmd=get");
    for (auto _ : state)
        on_threads([&url] { benchmark::DoNotOptimize(brindle::bt::_http_get(url, 10.0)); });
}

void BM_NewConnectionEach(benchmark::State& state)
{
    brindle::HttpRequest request;
    request.url = bt_server().url("/tickvault?cmd=get");
    request.fresh_connection = true;
    for (auto _ : state)
        on_threads([&request] { benchmark::DoNotOptimize(brindle::opener().open(request).body); });
}

struct CacheFiles {
    QTemporaryDir dir;
    std::vector<std::string> urls;
    std::vector<std::string> paths;
};

CacheFiles& cache_files()
{
    static CacheFiles files = [] {
        CacheFiles f;
        brindle::bt::set_default_cache_dir(f.dir.path().toStdString());
        for (int i = 0; i < kCalls; ++i) {
            const std::string url = "https://tv.test/tickvault?cmd=get&table=x&code=" + std::to_string(i);
            brindle::bt::_cache_put(url, std::string(64 * 1024, static_cast<char>('a' + i % 26)));
            f.urls.push_back(url);
            f.paths.push_back(*brindle::bt::_cache_path(url));
        }
        return f;
    }();
    return files;
}

void BM_CacheHits(benchmark::State& state)
{
    CacheFiles& files = cache_files();
    for (auto _ : state)
        for (const std::string& url : files.urls)
            benchmark::DoNotOptimize(brindle::bt::_cache_get(url));
}

void BM_PlainReads(benchmark::State& state)
{
    CacheFiles& files = cache_files();
    for (auto _ : state)
        for (const std::string& path : files.paths) {
            std::ifstream in(path, std::ios::binary | std::ios::ate);
            std::string body(static_cast<std::size_t>(in.tellg()), '\0');
            in.seekg(0);
            in.read(body.data(), static_cast<std::streamsize>(body.size()));
            benchmark::DoNotOptimize(body);
        }
}

BENCHMARK(BM_HttpGetKeepAlive)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_NewConnectionEach)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_CacheHits)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PlainReads)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    brindle::testnet::trusted_test_pki();
    benchmark::Initialize(&argc, argv);
    SecondsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& s = reporter.seconds_;
    if (s["BM_HttpGetKeepAlive"] > 0 && s["BM_NewConnectionEach"] > 0)
        std::printf("200 GETs on 8 threads: keep-alive %.1f ms, new connection each %.1f ms, ratio %.2fx\n",
                    s["BM_HttpGetKeepAlive"] * 1000, s["BM_NewConnectionEach"] * 1000,
                    s["BM_NewConnectionEach"] / s["BM_HttpGetKeepAlive"]);
    if (s["BM_CacheHits"] > 0 && s["BM_PlainReads"] > 0)
        std::printf("200 cache hits %.2f ms, plain reads %.2f ms, cache / plain %.2fx\n", s["BM_CacheHits"] * 1000,
                    s["BM_PlainReads"] * 1000, s["BM_CacheHits"] / s["BM_PlainReads"]);
    benchmark::Shutdown();
    return 0;
}
