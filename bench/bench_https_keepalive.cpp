// 200 sequential small GETs to a local HTTPS server: through the thread's
// keep-alive connection against a new connection (TCP + TLS handshake) for
// every request. Prints the ratio of the two at the end.
#include <benchmark/benchmark.h>
#include "seconds_reporter.h"

#include <cstdio>
#include <map>

#include "net_ssl/opener.h"
#include "support_net/test_http_server.h"
#include "support_net/trusted_test_pki.h"

namespace {

using brindle::HttpRequest;
using brindle::testnet::TestHttpServer;

constexpr int kRequests = 200;

TestHttpServer& server()
{
    static TestHttpServer s(brindle::testnet::trusted_test_pki().valid.cert,
                            brindle::testnet::trusted_test_pki().valid.key);
    return s;
}

void run_requests(benchmark::State& state, bool fresh)
{
    HttpRequest request;
    request.url = server().url("/tick");
    request.fresh_connection = fresh;
    brindle::opener().open(request); // warm up: build the context, open a connection
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i)
            benchmark::DoNotOptimize(brindle::opener().open(request).body);
    }
    state.counters["requests/s"] =
        benchmark::Counter(static_cast<double>(kRequests), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_KeepAlive200(benchmark::State& state)
{
    run_requests(state, false);
}
void BM_NewConnection200(benchmark::State& state)
{
    run_requests(state, true);
}

BENCHMARK(BM_KeepAlive200)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_NewConnection200)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps each benchmark's time per iteration so that main can compare them.
} // namespace

int main(int argc, char** argv)
{
    brindle::testnet::trusted_test_pki(); // trust the local server's CA
    benchmark::Initialize(&argc, argv);
    SecondsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double keep = reporter.seconds_["BM_KeepAlive200"];
    const double fresh = reporter.seconds_["BM_NewConnection200"];
    if (keep > 0 && fresh > 0)
        std::printf("200 GETs: keep-alive %.1f ms, new connection each %.1f ms, ratio %.2fx\n", keep * 1000,
                    fresh * 1000, fresh / keep);
    benchmark::Shutdown();
    return 0;
}
