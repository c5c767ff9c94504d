// Calculator evaluation: an ordinary keypad expression against the inputs
// the size bounds stop (each must fail at once, within 10,000x of the
// ordinary one). Run: build/bench/bench_calculator
#include "caculator/calc_error.h"
#include "caculator/calc_evaluate.h"

#include <benchmark/benchmark.h>

#include <QString>

namespace {

void evaluate_text(benchmark::State& state, const QString& text, bool expect_error)
{
    for (auto _ : state) {
        bool failed = false;
        try {
            benchmark::DoNotOptimize(brindle::calc_evaluate(text));
        } catch (const brindle::CalcError&) {
            failed = true;
        }
        if (failed != expect_error)
            state.SkipWithError("unexpected result");
    }
}

void BM_Ordinary(benchmark::State& state)
{
    evaluate_text(state, QStringLiteral("1+2×3"), false);
}

void BM_PowerTower(benchmark::State& state)
{
    evaluate_text(state, QStringLiteral("9**9**9"), true);
}

void BM_HugeFactorial(benchmark::State& state)
{
    evaluate_text(state, QStringLiteral("factorial(10**6)"), true);
}

void BM_NestedParentheses(benchmark::State& state)
{
    evaluate_text(state, QString(10000, QLatin1Char('(')) + QLatin1Char('1') + QString(10000, QLatin1Char(')')), true);
}

void BM_SignRun(benchmark::State& state)
{
    evaluate_text(state, QString(100000, QLatin1Char('-')) + QLatin1Char('1'), true);
}

void BM_SignRunWithinTextBound(benchmark::State& state)
{
    evaluate_text(state, QString(19990, QLatin1Char('-')) + QLatin1Char('1'), true);
}

BENCHMARK(BM_Ordinary);
BENCHMARK(BM_PowerTower);
BENCHMARK(BM_HugeFactorial);
BENCHMARK(BM_NestedParentheses);
BENCHMARK(BM_SignRun);
BENCHMARK(BM_SignRunWithinTextBound);

} // namespace

BENCHMARK_MAIN();
