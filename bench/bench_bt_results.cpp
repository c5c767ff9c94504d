// The backtest result views: _bt_fill_trades of 10,000 and 50,000 combined
// grid trades (12 fields each), against setting the same number of cells
// with fixed texts and colours in the same table as the in-run reference;
// and the completion slot rendering a 60-strategy grid result, against
// deep-copying that result.
#include "support/still_backtest_host.h"
#include "Calendar/backtest/bt_page.h"
#include "Calendar/backtest/bt_result_views.h"
#include "Calendar/backtest/bt_trades_fill.h"

#include <QApplication>
#include <QTableWidget>
#include <benchmark/benchmark.h>

namespace {

using namespace brindle;

QTableWidget* make_table()
{
    auto* t = new QTableWidget(0, 12);
    t->setHorizontalHeaderLabels(
        {"序号", "时间", "代码", "方向", "价格", "数量", "持仓量", "金额", "费用", "现金", "总资产", "仓位%"});
    return t;
}

Json grid_trades(int n)
{
    Json trades = Json::array();
    const char* codes[] = {"600519", "000001", "300750", "601318"};
    double cash = 1000000.0;
    for (int i = 0; i < n; ++i) {
        const bool buy = (i % 3) != 2;
        const double price = 10.0 + (i % 97) * 0.013;
        const long long shares = 100 * (1 + i % 5);
        const double amount = price * static_cast<double>(shares);
        cash += buy ? -amount : amount;
        const long long stamp = 202501020931LL + (i % 240) + 10000LL * (i / 240 % 28);
        trades.push_back(Json::array({i, std::to_string(20250102 + i / 240 % 28), codes[i % 4], buy ? "B" : "S", price,
                                      shares, amount, 5.0, stamp, cash, 1000000.0 + (i % 50) * 3.5, 1000000.0 - cash}));
    }
    return trades;
}

void BM_FillTrades(benchmark::State& state)
{
    std::unique_ptr<QTableWidget> table(make_table());
    const Json trades = grid_trades(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        table->setRowCount(0);
        benchmark::DoNotOptimize(_bt_fill_trades(table.get(), trades));
    }
}
BENCHMARK(BM_FillTrades)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_Reference_FixedCells(benchmark::State& state)
{
    std::unique_ptr<QTableWidget> table(make_table());
    const int n = static_cast<int>(state.range(0));
    const QColor red(QStringLiteral("#e53935"));
    const QString text = QStringLiteral("20250102 09:35");
    for (auto _ : state) {
        table->setRowCount(0);
        table->setRowCount(n);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < 12; ++c) {
                auto* item = new QTableWidgetItem(text);
                item->setTextAlignment(Qt::AlignCenter);
                item->setForeground(red);
                table->setItem(r, c, item);
            }
        benchmark::DoNotOptimize(table->rowCount());
    }
}
BENCHMARK(BM_Reference_FixedCells)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// A grid result of 60 strategies over two stocks (250 daily bars, 240
// combined trades and a day of minute bars per stock), rendered through the
// page's completion slot, against deep-copying the same result.
Json bench_bars(const char* code, int n)
{
    Json bars = Json::array();
    double c = 10.0;
    for (int i = 0; i < n; ++i) {
        const double o = c;
        c = std::max(1.0, c + ((i * 7919) % 21 - 10) * 0.01);
        bars.push_back({{"code", code},
                        {"date", 20240102 + i},
                        {"open", o},
                        {"high", std::max(o, c) + 0.05},
                        {"low", std::min(o, c) - 0.05},
                        {"close", c},
                        {"volume", 1000 + i}});
    }
    return bars;
}

Json bench_grid_result(int strategies)
{
    Json out = {{"type", "grid"}, {"codes", {"600519", "000001"}}, {"strategies", Json::array()}};
    const Json bars_a = bench_bars("600519", 250);
    const Json bars_b = bench_bars("000001", 250);
    Json minutes = Json::array();
    for (int m = 0; m < 240; ++m)
        minutes.push_back({{"date", 202401020931LL + m}, {"close", 10.0}});
    for (int s = 0; s < strategies; ++s) {
        Json per_stock = Json::array();
        for (const auto* bars : {&bars_a, &bars_b}) {
            Json trades = Json::array();
            for (int t = 0; t < 120; ++t)
                trades.push_back(Json::array({t * 2, std::to_string(20240102 + t * 2), t % 2 ? "S" : "B", 10.0, 100,
                                              1000.0, 5.0, 3, 100, 202401020935LL, 1.0, 2.0, 3.0}));
            per_stock.push_back({{"code", (*bars)[0]["code"]},
                                 {"bars", *bars},
                                 {"chart_bars", *bars},
                                 {"trades", trades},
                                 {"intraday", {{"20240102", minutes}}}});
        }
        Json trades = Json::array();
        for (int t = 0; t < 240; ++t)
            trades.push_back(
                Json::array({t, std::to_string(20240102 + t), t % 2 ? "000001" : "600519", t % 3 ? "B" : "S",
                             10.0 + t * 0.01, 100, 1000.0, 5.0, 202401020935LL + t, 9000.0, 10000.0, 1000.0}));
        Json dates = Json::array(), equity = Json::array(), cum = Json::array();
        for (int d = 0; d < 250; ++d) {
            dates.push_back(std::to_string(20240102 + d));
            equity.push_back(10000.0 + d);
            cum.push_back(d * 0.01);
        }
        out["strategies"].push_back({{"per_stock", per_stock},
                                     {"dates", dates},
                                     {"equity", equity},
                                     {"cash_series", equity},
                                     {"trades", trades},
                                     {"cum_return", cum},
                                     {"total_return", 0.1 * s},
                                     {"annual_return", 0.05 * (s % 7)},
                                     {"sharpe_ratio", 0.01 * s},
                                     {"trade_count", 240},
                                     {"yearly_dd", Json::array({Json::array({"2024", 3.5})})},
                                     {"params", {{"grid_w", 0.5 + 0.25 * s}, {"ratio", 10 + s % 5 * 10}}},
                                     {"gran", "1m"}});
    }
    return out;
}

struct BenchPage {
    BacktestPageHost host_;
    std::unique_ptr<BacktestPage> page_;
    BenchPage()
    {
        test::make_still_backtest_host(host_);
        page_ = std::make_unique<BacktestPage>(host_);
        page_->set_result_slots(std::make_unique<BtResultViews>(
            page_->result_views_host(),
            std::make_unique<BtNameResolver>(BtWatchSource{}, [](const QStringList&) { return QuoteMap(); })));
        page_->resize(1400, 800);
    }
};

void BM_OnDone_60Strategies(benchmark::State& state)
{
    BenchPage bench;
    const Json result = bench_grid_result(60);
    for (auto _ : state) {
        state.PauseTiming();
        auto copy = std::make_shared<Json>(result);
        state.ResumeTiming();
        bench.page_->_bt_on_done(copy);
    }
}
BENCHMARK(BM_OnDone_60Strategies)->Unit(benchmark::kMillisecond);

void BM_Reference_CopyResult_60Strategies(benchmark::State& state)
{
    const Json result = bench_grid_result(60);
    for (auto _ : state) {
        auto copy = std::make_shared<Json>(result);
        benchmark::DoNotOptimize(copy->size());
    }
}
BENCHMARK(BM_Reference_CopyResult_60Strategies)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
