// The backtest trades table: _bt_fill_trades of 10,000 and 50,000 combined
// grid trades (12 fields each), against setting the same number of cells
// with fixed texts and colours in the same table as the in-run reference.
#include "Calendar/backtest/bt_trades_fill.h"

#include <QApplication>
#include <QTableWidget>
#include <benchmark/benchmark.h>

namespace {

using namespace brindle;

QTableWidget* make_table()
{
    auto* t = new QTableWidget(0, 12);
    t->setHorizontalHeaderLabels({"序号", "时间", "代码", "方向", "价格", "数量", "持仓量", "金额", "费用", "现金",
                                  "总资产", "仓位%"});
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
                                      shares, amount, 5.0, stamp, cash, 1000000.0 + (i % 50) * 3.5,
                                      1000000.0 - cash}));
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
