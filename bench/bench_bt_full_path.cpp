// The whole backtest path at the size users run it: the fake Tickvault
// server on loopback (in a process of its own, as the real server is, so
// that its memory is not counted as the program's), the client, the engine and the result as the page's
// worker hands it over (bt_engine_call), for N codes (40 by default) of
// 1-minute bars from 2025-01-02 to 2026-12-19 and the default sweep of 60
// variants. Beside it, in the same run, the reference: a loop that only
// decodes the same answers (the bodies are made first, outside the clock).
// The page then draws the result (shown offscreen on its K-line tab) from
// the event loop, while a 10 ms timer on the GUI thread records the longest
// gap between its ticks from the result's arrival until it is fully drawn;
// beside it, the same probe over an idle loop of the same length.
// Prints the wall times, the peak resident memory of the run, and the
// resident size before the run and after it, with its result on the page.
// "Before" is the program as a user has it when they press the button: the
// page shown, and the HTTP library loaded with one connection made (the
// program loads it at start); the size before that is printed too.
//
// Usage: bench_bt_full_path [codes] [runs]; later runs print only their
// resident size after the run. BENCH_SERVER_FAULT (below) runs it against a
// misbehaving server.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTabWidget>
#include <QTimer>
#include <QTemporaryDir>
#include <QThreadPool>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/still_backtest_host.h"
#include "Calendar/backtest/bt_name_resolver.h"
#include "Calendar/backtest/bt_page.h"
#include "Calendar/backtest/bt_result_views.h"
#include "Calendar/backtest/bt_worker.h"
#include "Calendar/core/data_paths.h"
#include "bt_core/answer_rows.h"
#include "bt_core/engine_settings.h"
#include "bt_core/response_cache.h"
#include "bt_core/tickvault_client.h"
#include "bt_core/tickvault_fake_server.h"
#include "support_net/faulty_replies.h"

namespace {

using namespace brindle::bt;
using Clock = std::chrono::steady_clock;

long status_kb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return 0;
}

void reset_peak_rss()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double seconds_since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

std::vector<std::string> bench_codes(int n)
{
    std::vector<std::string> codes;
    for (int i = 0; i < n; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "%06d", (i % 2 ? 1 : 600000) + i);
        codes.emplace_back(code);
    }
    return codes;
}

// The ten-day key prefixes the client asks for the window.
std::vector<std::string> window_prefixes()
{
    std::vector<std::string> prefixes;
    for (int y = 2025; y <= 2026; ++y)
        for (int m = 1; m <= 12; ++m)
            for (int k = 0; k <= 3; ++k) {
                if (y == 2026 && m == 12 && k > 1)
                    continue;
                char text[16];
                std::snprintf(text, sizeof text, "%04d%02d%d", y, m, k);
                prefixes.emplace_back(text);
            }
    return prefixes;
}

// BENCH_SERVER_FAULT names a server fault ("endless", "garbage"...) that the
// Shanghai codes' answers get instead of their bars, or every answer with
// BENCH_SERVER_FAULT_ALL set: the run's memory must stay within its budget
// whatever the server sends.
void serve_fault(test::FakeTickvault& server)
{
    const char* name = std::getenv("BENCH_SERVER_FAULT");
    const brindle::testnet::ServerFault* fault = name ? brindle::testnet::server_fault(name) : nullptr;
    if (!fault)
        return;
    const bool every = std::getenv("BENCH_SERVER_FAULT_ALL") != nullptr;
    server.set_script([fault, every](const test::TickvaultQueryParts& query, brindle::testnet::TestReply& reply) {
        const auto colon = query.key.find(':');
        if (!every && (colon == std::string::npos || query.key.compare(colon + 1, 1, "6") != 0))
            return false;
        reply = fault->reply;
        return true;
    });
}

// The fake server in a child made before anything large exists; it serves
// until the returned pipe is closed.
struct ServerProcess {
    pid_t pid = -1;
    int port = 0;
    int keep_alive_fd = -1;
};

ServerProcess start_server_process()
{
    int port_pipe[2];
    int alive_pipe[2];
    if (pipe(port_pipe) != 0 || pipe(alive_pipe) != 0)
        std::abort();
    ServerProcess out;
    out.pid = fork();
    if (out.pid == 0) {
        close(port_pipe[0]);
        close(alive_pipe[1]);
        test::FakeTickvault server;
        serve_fault(server);
        const int port = server.port();
        if (write(port_pipe[1], &port, sizeof port) != sizeof port)
            _exit(1);
        char byte;
        while (read(alive_pipe[0], &byte, 1) > 0) { }
        _exit(0);
    }
    close(port_pipe[1]);
    close(alive_pipe[0]);
    if (read(port_pipe[0], &out.port, sizeof out.port) != sizeof out.port)
        std::abort();
    close(port_pipe[0]);
    out.keep_alive_fd = alive_pipe[1];
    return out;
}

// The backtest page as the window builds it, without the window.
std::unique_ptr<brindle::BacktestPage> make_page(brindle::BacktestPageHost& host)
{
    using namespace brindle;
    brindle::test::make_still_backtest_host(host);
    auto page = std::make_unique<BacktestPage>(host);
    page->set_result_slots(std::make_unique<BtResultViews>(
        page->result_views_host(),
        std::make_unique<BtNameResolver>(BtWatchSource{}, [](const QStringList&) { return QuoteMap(); })));
    page->resize(1400, 800);
    return page;
}

// The longest stretch the GUI thread gives no turn to a 10 ms timer while
// `start` runs from the loop and until `finished` holds, and the whole span.
struct GuiStretch {
    double longest_ms = 0.0;
    double span_ms = 0.0;
};

GuiStretch probe_gui(const std::function<void()>& start, const std::function<bool()>& finished)
{
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
        if (finished())
            loop.quit();
    });
    clock.start();
    tick.start();
    QTimer::singleShot(0, start);
    loop.exec();
    // A paint the last step scheduled is part of the drawing.
    QCoreApplication::processEvents();
    longest = std::max(longest, clock.nsecsElapsed() - last);
    return {double(longest) / 1e6, double(clock.nsecsElapsed()) / 1e6};
}

struct RunFigures {
    double run_s = 0.0;
    double fetch_s = 0.0;
    long fetch_peak_kb = 0;
    std::size_t strategies = 0;
    GuiStretch draw;
    GuiStretch idle;
    long rss_after_kb = 0;
};

// One run from the click to the result drawn and what it replaced given back.
RunFigures run_once(brindle::BacktestPage& page, const nlohmann::ordered_json& config, int port)
{
    RunFigures out;
    const auto t0 = Clock::now();
    {
        TickvaultClient client("127.0.0.1", port, 30.0, false, false);
        bool computing = false;
        const auto progress = [&](double, const std::string& text) {
            if (!computing && text.rfind("开始网格回测", 0) == 0) {
                computing = true;
                out.fetch_s = seconds_since(t0);
                out.fetch_peak_kb = status_kb("VmHWM:");
                if (std::getenv("BENCH_TRIM"))
                    malloc_trim(0);
            }
        };
        const brindle::BtRunPayload payload = brindle::bt_engine_call()(config, &client, progress, {});
        const brindle::Json& result = *payload.value_;
        if (result.contains("error"))
            std::printf("engine error: %s\n", result["error"].dump().c_str());
        out.strategies = result.value("strategies", brindle::Json::array()).size();
        if (std::getenv("BENCH_MALLOC_STATS"))
            std::printf("%s fetch_ms %s compute_ms %s\n", result.value("gran", "").c_str(),
                        result["fetch_ms"].dump().c_str(), result["compute_ms"].dump().c_str());
        out.draw =
            probe_gui([&] { page.show_payload(payload); },
                      [&] {
                          // A run the server failed ends with its failure text.
                          const QString status = page.widgets().bt_status->text();
                          return status == QStringLiteral("回测完成") || status.startsWith(QStringLiteral("回测失败"));
                      });
        const auto idle_until = Clock::now() + std::chrono::milliseconds(std::max(100, int(out.draw.span_ms)));
        out.idle = probe_gui([] {}, [&] { return Clock::now() >= idle_until; });
    }
    out.run_s = seconds_since(t0);
    // The page gives a large result's minute bars back on a pool thread.
    QThreadPool::globalInstance()->waitForDone();
    malloc_trim(0);
    out.rss_after_kb = status_kb("VmRSS:");
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    const ServerProcess server = start_server_process();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    brindle::BacktestPageHost host;
    std::unique_ptr<brindle::BacktestPage> page = make_page(host);
    const int n_codes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    QTemporaryDir data;
    brindle::set_data_dir_override(data.path());
    reload_engine([](const char* name) -> std::optional<std::string> {
        return std::string(name) == "TICKVAULT_URL" ? std::optional<std::string>("") : std::nullopt;
    });
    set_default_cache_dir("");
    const std::vector<std::string> codes = bench_codes(n_codes);

    // Reference: decoding alone, one code's answers at a time.
    double decode_s = 0.0;
    std::size_t decoded_bars = 0;
    for (const std::string& code : codes)
        for (const std::string& prefix : window_prefixes()) {
            const std::string body = test::minute_rows_json(code, prefix);
            const auto t0 = Clock::now();
            decoded_bars += decode_answer_bars(body).size();
            decode_s += seconds_since(t0);
        }

    std::string list;
    for (const std::string& code : codes)
        list += (list.empty() ? "" : " ") + code;
    const nlohmann::ordered_json config{{"codes", list}, {"start", "20250102"}, {"end", "20261219"}, {"freq", "1m"}};
    page->show();
    page->widgets().bt_results->setCurrentIndex(1);
    QCoreApplication::processEvents();
    const long rss_cold = status_kb("VmRSS:");
    {
        TickvaultClient client("127.0.0.1", server.port, 30.0, false, false);
        client.get_one("399001", "20250102", "20250110", "1d");
    }
    malloc_trim(0);
    const long rss_before = status_kb("VmRSS:");
    reset_peak_rss();

    const RunFigures run = run_once(*page, config, server.port);
    const long peak = status_kb("VmHWM:");
    const long rss_after = run.rss_after_kb;
    if (std::getenv("BENCH_MALLOC_STATS")) {
        malloc_stats();
        std::ifstream in("/proc/self/smaps");
        std::ofstream("/tmp/bench_smaps.txt") << in.rdbuf();
    }

    // Each further run replaces the shown result: what the page keeps must
    // not grow from run to run.
    std::vector<long> rss_after_more;
    for (int k = 1; k < runs; ++k)
        rss_after_more.push_back(run_once(*page, config, server.port).rss_after_kb);

    close(server.keep_alive_fd);
    waitpid(server.pid, nullptr, 0);
    std::printf("%d codes, %zu one-minute bars in the answers, %zu strategies\n", n_codes, decoded_bars,
                run.strategies);
    std::printf("decode-only loop: %.2f s\n", decode_s);
    std::printf(
        "whole path: %.2f s (fetch and align %.2f s, then compute and hand over %.2f s), %.1fx the decode loop\n",
        run.run_s, run.fetch_s, run.run_s - run.fetch_s, decode_s > 0 ? run.run_s / decode_s : 0.0);
    std::printf("the page draws the result in %.0f ms; longest GUI-thread stretch %.1f ms (idle loop: %.1f ms)\n",
                run.draw.span_ms, run.draw.longest_ms, run.idle.longest_ms);
    std::printf("peak RSS while fetching: %ld MiB\n", run.fetch_peak_kb / 1024);
    std::printf("peak RSS during the run: %ld MiB; RSS before %ld MiB, after %ld MiB (%.2fx)\n", peak / 1024,
                rss_before / 1024, rss_after / 1024, rss_before > 0 ? double(rss_after) / double(rss_before) : 0.0);
    std::printf("before the HTTP library was loaded: %ld MiB (after the run %.2fx that)\n", rss_cold / 1024,
                rss_cold > 0 ? double(rss_after) / double(rss_cold) : 0.0);
    for (std::size_t k = 0; k < rss_after_more.size(); ++k)
        std::printf("after run %zu: %ld MiB (%.2fx before)\n", k + 2, rss_after_more[k] / 1024,
                    double(rss_after_more[k]) / double(rss_before));
    return 0;
}
