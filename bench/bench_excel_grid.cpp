// ExcelGrid recalculation and edits on a 100,000 x 10 grid. A pass over a
// column of 100,000 formulas, each reading two cells, is compared with
// reading those 200,000 cells as values (target: within 5x); an edit of a
// plain value, which runs a whole recalculation pass, is compared with the
// same write with signals blocked (target: within 2x): the pass visits only
// formula cells, so a table without formulas costs nothing extra. These
// measure evaluation itself, so their grid has no command budget.
//
// A paste of 32 formulas that refer to each other (each reads the next two,
// every path through them a different chain) is measured by the longest
// time the GUI thread is busy in one go, against the paste of 32 numbers
// (target: <= 100 ms); one of those formulas evaluated without a command
// budget shows what each would cost.
#include "file_extract/sheet_text.h"
#include "file_extract/ui/excel_grid.h"
#include "seconds_reporter.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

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
        g_grid->set_pass_budget(INT64_MAX, std::chrono::hours(1));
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

constexpr int kMutual = 32;

QString mutual_formulas()
{
    QStringList lines;
    for (int i = 0; i < kMutual; ++i)
        lines << QStringLiteral("=A%1+A%2").arg((i + 1) % kMutual + 1).arg((i + 2) % kMutual + 1);
    return lines.join(u'\n');
}

// The longest stretch between two turns of the event loop while the grid,
// on screen, takes the paste and paints its results.
double longest_busy_seconds(const QString& clipboard_text)
{
    ExcelGrid grid(kMutual, 2);
    grid.resize(400, 800);
    grid.show();
    QApplication::clipboard()->setText(clipboard_text);
    grid.setCurrentCell(0, 0);
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    QTimer::singleShot(20, &grid, [&grid] { grid.paste_clipboard(); });
    QTimer::singleShot(400, &loop, &QEventLoop::quit);
    clock.start();
    tick.start();
    loop.exec();
    return double(longest) / 1e9;
}

void BM_Paste32MutualFormulasLongestBusy(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(longest_busy_seconds(mutual_formulas()));
}
BENCHMARK(BM_Paste32MutualFormulasLongestBusy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Reference: 32 numbers pasted the same way.
void BM_ReferencePaste32NumbersLongestBusy(benchmark::State& state)
{
    QStringList numbers;
    for (int i = 0; i < kMutual; ++i)
        numbers << QString::number(i);
    for (auto _ : state)
        state.SetIterationTime(longest_busy_seconds(numbers.join(u'\n')));
}
BENCHMARK(BM_ReferencePaste32NumbersLongestBusy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// What one of the 32 costs with no command budget: its own bound alone.
void BM_OneMutualFormulaWithoutCommandBudget(benchmark::State& state)
{
    class Column : public SheetCells {
    public:
        int row_count() const override { return kMutual; }
        int column_count() const override { return 1; }
        bool cell_text(int row, int, QString& out) const override
        {
            out = lines_[row];
            return true;
        }

    private:
        QStringList lines_ = mutual_formulas().split(u'\n');
    } cells;
    SheetFormulaEvaluator evaluator(cells);
    QString shown;
    for (auto _ : state)
        shown = sheet_display(evaluator._eval_formula(QStringLiteral("=A2+A3")));
    if (shown != SheetFormulaEvaluator::bound_fault_text())
        state.SkipWithError("expected the formula's own bound");
}
BENCHMARK(BM_OneMutualFormulaWithoutCommandBudget)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    SecondsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* a, const char* b) {
        const double x = reporter.seconds_[a];
        const double y = reporter.seconds_[b];
        return y > 0 ? x / y : 0.0;
    };
    std::printf("recalculation / reading as values: %.2fx (target <= 5x)\n",
                ratio("BM_RecalculateFormulaColumn", "BM_ReferenceReadCellsAsValues"));
    std::printf("edit / write with signals blocked: %.2fx (target <= 2x)\n",
                ratio("BM_EditPlainValue", "BM_ReferenceEditSignalsBlocked"));
    std::printf("paste of 32 mutual formulas, longest busy stretch: %.1f ms (target <= 100 ms; 32 numbers: %.1f ms)\n",
                reporter.seconds_["BM_Paste32MutualFormulasLongestBusy"] * 1e3,
                reporter.seconds_["BM_ReferencePaste32NumbersLongestBusy"] * 1e3);
    benchmark::Shutdown();
    g_grid.reset();
    return 0;
}
