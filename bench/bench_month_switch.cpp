// A month switch of the main window with 1,000 tasks stored: the data pass
// over the 42 days, the rebuild of the 42 cells (labels, sheets, marks) and
// the event-loop work up to the next frame (layout, paint, deleting the old
// cells), against the data pass alone as the in-run reference.
#include "Calendar/app/brindle_calendar_app.h"
#include "Calendar/app/month_grid_composer.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/task_manager.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace brindle;

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<BrindleCalendarApp> window;

    Fixture()
    {
        set_data_dir_override(dir.path());
        {
            TaskManager tasks;
            for (int i = 0; i < 1000; ++i) {
                const QDate d = QDate(2025, 1, 1).addDays(i % 730);
                if (i % 10 == 0)
                    tasks.add_task(QStringLiteral("每周例会%1").arg(i), d.toString("yyyy-MM-dd"), "repeat", "weekly",
                                   i % 7, "2026-12-31");
                else
                    tasks.add_task(QStringLiteral("任务%1").arg(i), d.toString("yyyy-MM-dd"));
            }
        }
        AppFeatures f = AppFeatures::null_features();
        f.grid.reset();
        f.holidays.reset();
        window = std::make_unique<BrindleCalendarApp>(std::move(f));
        window->resize(1100, 750);
        window->show();
        // The start-up's delayed work (lock state, first layouts, table
        // paints) runs out before any timing: the switches are measured in
        // a settled window.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
};

// Owned by main, so the window goes before the application object does.
std::unique_ptr<Fixture> g_fixture;

Fixture& fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

void BM_MonthSwitch_DataPassOnly(benchmark::State& state)
{
    Fixture& f = fixture();
    int m = 0;
    for (auto _ : state) {
        f.window->task_manager->reload();  // a cold per-date memo, as after a change
        MonthGridComposer composer(*f.window->task_manager, f.window->holiday_manager.get(),
                                   *f.window->festival_manager);
        benchmark::DoNotOptimize(composer.compose(2025 + (m / 12) % 2, m % 12 + 1, QDate(2025, 6, 1)));
        ++m;
    }
}
BENCHMARK(BM_MonthSwitch_DataPassOnly)->Unit(benchmark::kMillisecond);

void BM_MonthSwitch_Full(benchmark::State& state)
{
    Fixture& f = fixture();
    int m = 0;
    for (auto _ : state) {
        f.window->task_manager->reload();
        f.window->month_combo->setCurrentIndex(m % 12);  // data pass + rebuild of the 42 cells
        // What the event loop does before the next frame: layout, polish,
        // paint and the deletion of the old cells. Left undone, the posted
        // events pile up and every later deletion scans the whole pile.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        ++m;
    }
}
BENCHMARK(BM_MonthSwitch_Full)->Unit(benchmark::kMillisecond);

// The data pass and the rebuild of the 42 cells alone; the event-loop work
// that follows (layout, paint, deletions) runs outside the timed region.
void BM_MonthSwitch_Rebuild(benchmark::State& state)
{
    Fixture& f = fixture();
    int m = 0;
    for (auto _ : state) {
        f.window->task_manager->reload();
        f.window->month_combo->setCurrentIndex(m % 12);
        state.PauseTiming();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        ++m;
    }
}
BENCHMARK(BM_MonthSwitch_Rebuild)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    fixture();  // built before any timing, so that profiles of a run hold the switches alone
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_fixture.reset();
    return 0;
}
