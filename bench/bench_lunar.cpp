// One month-grid data pass over 42 cells: lunar day text, lunar festival and
// solar term per cell, against plain QDate arithmetic over the same cells.
#include "Calendar/core/festival_tables.h"
#include "Calendar/core/lunar_calendar.h"
#include "Calendar/core/lunar_day_texts.h"
#include "Calendar/core/solar_terms.h"

#include <benchmark/benchmark.h>

namespace {

using namespace brindle;

const QDate kGridStart(2025, 1, 27); // holds 除夕, 春节 and a solar term

void BM_MonthGridLunarTexts(benchmark::State& state)
{
    for (auto _ : state) {
        for (int i = 0; i < 42; ++i) {
            const QDate d = kGridStart.addDays(i);
            benchmark::DoNotOptimize(get_lunar_day_only(d.year(), d.month(), d.day()));
            benchmark::DoNotOptimize(get_solar_term(d.year(), d.month(), d.day()));
            benchmark::DoNotOptimize(solar_festival_name(d.month(), d.day()));
            benchmark::DoNotOptimize(get_lunar_festival(d.year(), d.month(), d.day()));
        }
    }
}
BENCHMARK(BM_MonthGridLunarTexts);

void BM_ConvertOnly(benchmark::State& state)
{
    for (auto _ : state) {
        for (int i = 0; i < 42; ++i)
            benchmark::DoNotOptimize(LunarCalendar::from_solar(kGridStart.addDays(i)));
    }
}
BENCHMARK(BM_ConvertOnly);

// Reference: the Gregorian date work the grid does for each cell anyway.
void BM_ReferenceQDateFormatting(benchmark::State& state)
{
    for (auto _ : state) {
        for (int i = 0; i < 42; ++i) {
            const QDate d = kGridStart.addDays(i);
            benchmark::DoNotOptimize(QString::number(d.day()));
            benchmark::DoNotOptimize(d.dayOfWeek());
        }
    }
}
BENCHMARK(BM_ReferenceQDateFormatting);

} // namespace

BENCHMARK_MAIN();
