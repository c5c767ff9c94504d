// ExcelGrid recalculation and edits on a 100,000 x 10 grid. A pass over a
// column of 100,000 formulas, each reading two cells, is compared with
// reading those 200,000 cells as values (target: within 5x); an edit of a
// plain value, which runs a whole recalculation pass, is compared with the
// same write with signals blocked (target: within 2x): the pass visits only
// formula cells, so a table without formulas costs nothing extra.
#include "file_extract/excel_grid.h"
#include "file_extract/sheet_text.h"
#include "seconds_reporter.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

using namespace brindle;

constexpr int kRows = 100000;
constexpr int kCols = 10;

std::unique_ptr<ExcelGrid> g_grid;

ExcelGrid& grid_with_values()
{
    if (!g_grid) {
        g_grid = std::make_unique<ExcelGrid>(kRows, kCols);
        g_grid->blockSignals(true);
        for (int r = 0; r < kRows; ++r) {
            g_grid->setItem(r, 0, new QTableWidgetItem(QString::number(r)));
            g_grid->setItem(r, 1, new QTableWidgetItem(QString::number(r % 97) + QStringLiteral(".5")));
            g_grid->setItem(r, 2, new QTableWidgetItem());
        }
        g_grid->blockSignals(false);
    }
    return *g_grid;
}

void write_formula_column(ExcelGrid& grid, bool formulas)
{
    grid.blockSignals(true);
    for (int r = 0; r < kRows; ++r)
        grid.item(r, 2)->setText(formulas ? QStringLiteral("=A%1+B%1").arg(r + 1) : QString());
    grid.blockSignals(false);
}

void BM_RecalculateFormulaColumn(benchmark::State& state)
{
    ExcelGrid& grid = grid_with_values();
    for (auto _ : state) {
        state.PauseTiming();
        write_formula_column(grid, true);
        state.ResumeTiming();
        grid._recalculate();
    }
    const double last = (kRows - 1) + ((kRows - 1) % 97 + 0.5);
    if (grid.item(kRows - 1, 2)->text() != sheet_decimal_display(last))
        state.SkipWithError("wrong result");
    write_formula_column(grid, false);
}
BENCHMARK(BM_RecalculateFormulaColumn)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reference: the two referenced cells of every row read as numbers.
void BM_ReferenceReadCellsAsValues(benchmark::State& state)
{
    ExcelGrid& grid = grid_with_values();
    for (auto _ : state) {
        double sum = 0;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < 2; ++c)
                sum += sheet_decimal_text(sheet_trimmed(grid.item(r, c)->text())).value_or(0);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReferenceReadCellsAsValues)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EditPlainValue(benchmark::State& state)
{
    ExcelGrid& grid = grid_with_values();
    int n = 0;
    for (auto _ : state)
        grid.item(kRows / 2, 0)->setText(QString::number(++n));
}
BENCHMARK(BM_EditPlainValue)->Unit(benchmark::kMicrosecond);

// Reference: the same write with the grid's signals blocked.
void BM_ReferenceEditSignalsBlocked(benchmark::State& state)
{
    ExcelGrid& grid = grid_with_values();
    int n = 0;
    grid.blockSignals(true);
    for (auto _ : state)
        grid.item(kRows / 2, 0)->setText(QString::number(++n));
    grid.blockSignals(false);
}
BENCHMARK(BM_ReferenceEditSignalsBlocked)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    SecondsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* a, const char* b) {
        const double x = reporter.seconds[a];
        const double y = reporter.seconds[b];
        return y > 0 ? x / y : 0.0;
    };
    std::printf("recalculation / reading as values: %.2fx (target <= 5x)\n",
                ratio("BM_RecalculateFormulaColumn", "BM_ReferenceReadCellsAsValues"));
    std::printf("edit / write with signals blocked: %.2fx (target <= 2x)\n",
                ratio("BM_EditPlainValue", "BM_ReferenceEditSignalsBlocked"));
    benchmark::Shutdown();
    g_grid.reset();
    return 0;
}
