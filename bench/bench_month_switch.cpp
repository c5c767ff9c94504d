// A month switch of the main window with 1,000 tasks and 100 custom
// festivals stored: the data pass over the 42 days, the rebuild of the grid
// and the event-loop work up to the next frame (layout, paint), against the
// data pass alone as the in-run reference. Both walk the twelve months of
// the same year, inside the stored data's span, with the same today.
#include "Calendar/app/brindle_calendar_app.h"
#include "Calendar/app/month_grid_composer.h"
#include "Calendar/core/custom_festival_manager.h"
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

// Tasks and festivals are stored for 2025 and 2026; the switches walk 2026.
constexpr int kSwitchYear = 2026;

struct Fixture {
    QTemporaryDir dir_;
    std::unique_ptr<BrindleCalendarApp> window_;

    Fixture()
    {
        set_data_dir_override(dir_.path());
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
            CustomFestivalManager festivals;
            for (int i = 0; i < 100; ++i) {
                const QString name = QStringLiteral("纪念日%1").arg(i);
                if (i % 4 == 3)
                    festivals.add_festival(name, "weekday", i % 12 + 1, nullptr, false, i % 4 + 1, i % 7);
                else
                    festivals.add_festival(name, i % 4 == 2 ? "lunar" : "solar", i % 12 + 1, i % 28 + 1);
            }
        }
        AppFeatures f = AppFeatures::null_features();
        f.grid.reset();
        f.holidays.reset();
        window_ = std::make_unique<BrindleCalendarApp>(std::move(f));
        window_->resize(1100, 750);
        window_->show();
        window_->widgets().year_combo->setCurrentText(QStringLiteral("%1年").arg(kSwitchYear));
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

// The event loop's work between a switch and the next frame; sendPostedEvents
// leaves deferred deletions to the event loop, so they are sent here.
void next_frame_work()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_MonthSwitch_DataPassOnly(benchmark::State& state)
{
    Fixture& f = fixture();
    int m = 0;
    for (auto _ : state) {
        f.window_->state().task_manager->reload(); // a cold per-date memo, as after a change
        MonthGridComposer composer(*f.window_->state().task_manager, f.window_->state().holiday_manager.get(),
                                   *f.window_->state().festival_manager);
        benchmark::DoNotOptimize(composer.compose(kSwitchYear, m % 12 + 1, QDate::currentDate()));
        ++m;
    }
}
BENCHMARK(BM_MonthSwitch_DataPassOnly)->Unit(benchmark::kMillisecond);

void BM_MonthSwitch_Full(benchmark::State& state)
{
    Fixture& f = fixture();
    int m = 0;
    for (auto _ : state) {
        f.window_->state().task_manager->reload();
        f.window_->widgets().month_combo->setCurrentIndex(m % 12); // data pass + rebuild of the 42 cells
        // What the event loop does before the next frame: layout, polish,
        // paint and the deletions the switch asked for. Left undone, the
        // posted events pile up and every later deletion scans the whole pile.
        next_frame_work();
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
        f.window_->state().task_manager->reload();
        f.window_->widgets().month_combo->setCurrentIndex(m % 12);
        state.PauseTiming();
        next_frame_work();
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
    fixture(); // built before any timing, so that profiles of a run hold the switches alone
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_fixture.reset();
    return 0;
}
