// The quote page's render pass over 20 and 200 listed stocks with their
// quotes, and over 50 stocks with sparklines of 240 minute points, each
// against setting the same texts on a bare QTableWidget of as many rows in
// the same run. A render pass runs after every quote refresh (every 3 to
// 60 s while the market is open), so it should cost little beyond the texts.
#include "market/ui/market_page.h"
#include "seconds_reporter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <map>
#include <memory>

namespace {

using namespace brindle;

QString market_bench_key(int i)
{
    return QStringLiteral("sz%1").arg(i, 6, 10, QLatin1Char('0'));
}

QuoteRecord market_bench_quote(int i)
{
    return {QStringLiteral("股票%1").arg(i),
            QString::number(i),
            QString::number(10 + i % 50, 'f', 2),
            QStringLiteral("0.12"),
            QString::number((i % 21 - 10) * 0.37, 'f', 2),
            QStringLiteral("1.05"),
            QStringLiteral("0.98"),
            false};
}

bool market_bench_wait(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

struct MarketPageFixture {
    QTemporaryDir dir_;
    std::unique_ptr<MarketPage> page_;

    MarketPageFixture(int rows, bool sparks)
    {
        QFile watch(dir_.filePath(QStringLiteral("market_watchlist.json")));
        watch.open(QIODevice::WriteOnly);
        QByteArray json = "[";
        for (int i = 0; i < rows; ++i)
            json += QStringLiteral("%1{\"key\": \"%2\", \"name\": \"股票%3\", \"code\": \"%3\", \"pinned\": false}")
                        .arg(i ? "," : "", market_bench_key(i), QString::number(i))
                        .toUtf8();
        watch.write(json + "]");
        watch.close();

        MarketPageHost host;
        host.data_dir = dir_.path();
        host.now = [] { return QDateTime(QDate(2025, 9, 29), QTime(10, 0)); };
        host.fetch.quotes = [](const QStringList& keys) {
            QuoteMap out;
            for (const QString& k : keys)
                out[k] = market_bench_quote(k.mid(2).toInt());
            return out;
        };
        host.fetch.search = [](const QString&) { return std::vector<SearchHit>(); };
        host.fetch.minute = [sparks](const QString&) -> std::optional<IntradaySeries> {
            if (!sparks)
                return std::nullopt;
            IntradaySeries s;
            s.pre = 10;
            for (int m = 0; m < 240; ++m)
                s.pts.push_back({QString::number(930 + m), 10 + (m * 37 % 19) * 0.05, 100.0 + m, 1000.0 + m});
            return s;
        };
        host.fetch.kline = [](const QString&) -> std::optional<KlineRows> { return std::nullopt; };
        host.fetch.wall_now = [] { return 1.0; };
        page_ = std::make_unique<MarketPage>(host);
        page_->resize(900, 40 + rows * 30);
        page_->stop_refresh_timer();
        page_->refresh(true);
        if (sparks)
            page_->refresh_sparks(true);
        const bool ready = market_bench_wait([&] {
            return static_cast<int>(page_->quotes().size()) == rows
                && (!sparks || static_cast<int>(page_->sparks().size()) == rows);
        });
        if (!ready)
            std::fprintf(stderr, "quotes did not arrive\n");
        page_->render();
    }
};

MarketPageFixture& market_page_fixture(int rows, bool sparks)
{
    static std::map<std::pair<int, bool>, std::unique_ptr<MarketPageFixture>> made;
    auto& f = made[{rows, sparks}];
    if (!f)
        f = std::make_unique<MarketPageFixture>(rows, sparks);
    return *f;
}

void BM_RenderPass(benchmark::State& state, int rows, bool sparks)
{
    MarketPageFixture& f = market_page_fixture(rows, sparks);
    if (f.page_->table()->rowCount() != rows)
        state.SkipWithError("table not filled");
    for (auto _ : state)
        f.page_->render();
}
BENCHMARK_CAPTURE(BM_RenderPass, 20, 20, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RenderPass, 200, 200, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RenderPass, 50_sparklines, 50, true)->Unit(benchmark::kMicrosecond);

// Reference: the same seven texts per row set on a bare table's items.
void BM_ReferenceBareTableTexts(benchmark::State& state, int rows)
{
    QTableWidget table(rows, 10);
    table.resize(900, 40 + rows * 30);
    std::vector<std::array<QString, 7>> texts(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        const QuoteRecord q = market_bench_quote(r);
        texts[size_t(r)] = {q.name, QString::number(r), q.price, q.pct, q.change, q.turnover, q.vrr};
        for (int c = 0; c < 7; ++c)
            table.setItem(r, c, new QTableWidgetItem);
    }
    for (auto _ : state)
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < 7; ++c)
                table.item(r, c)->setText(texts[size_t(r)][size_t(c)]);
}
BENCHMARK_CAPTURE(BM_ReferenceBareTableTexts, 20, 20)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReferenceBareTableTexts, 50, 50)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReferenceBareTableTexts, 200, 200)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    SecondsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* a, const char* b) {
        const auto x = reporter.seconds_.find(a);
        const auto y = reporter.seconds_.find(b);
        return x == reporter.seconds_.end() || y == reporter.seconds_.end() || y->second <= 0 ? 0.0
                                                                                              : x->second / y->second;
    };
    std::printf("render pass / bare texts, 20 rows: %.2fx\n",
                ratio("BM_RenderPass/20", "BM_ReferenceBareTableTexts/20"));
    std::printf("render pass / bare texts, 200 rows: %.2fx\n",
                ratio("BM_RenderPass/200", "BM_ReferenceBareTableTexts/200"));
    std::printf("render pass with sparklines / bare texts, 50 rows: %.2fx\n",
                ratio("BM_RenderPass/50_sparklines", "BM_ReferenceBareTableTexts/50"));
    benchmark::Shutdown();
    return 0;
}
