// A month switch of the main window with 1,000 tasks stored: the data pass
// over the 42 days and the rebuild of the 42 cells (labels, sheets, marks),
// against the data pass alone as the in-run reference.
#include "Calendar/app/brindle_calendar_app.h"
#include "Calendar/app/month_grid_composer.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/task_manager.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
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
        QCoreApplication::processEvents();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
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
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
        ++m;
    }
}
BENCHMARK(BM_MonthSwitch_Full)->Unit(benchmark::kMillisecond);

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
