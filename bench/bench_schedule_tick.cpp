// One scheduling step of the timetable engine on a timetable of 50 rows:
// idle (not running), waiting (outside every slot) and playing (a course
// open, polled and reported), against the slot search alone on the same
// timetable, which every tick makes once.
#include "schedule_mode/schedule_store.h"
#include "schedule_player/schedule_engine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace brindle;
using namespace brindle::schedule_player;

struct TickBench {
    TickBench(bool running, QTime at)
    {
        const QString courses = dir_.filePath(QStringLiteral("courses"));
        QDir().mkpath(courses);
        for (int i = 0; i < 20; ++i)
            QFile(QDir(courses).filePath(QStringLiteral("%1.mp3").arg(i))).open(QIODevice::WriteOnly);
        cfg_ = schedule_mode::default_config();
        cfg_["rows"] = Json::array();
        for (int r = 0; r < 50; ++r) {
            Json row = schedule_mode::new_row();
            row["name"] = QStringLiteral("课程%1").arg(r).toStdString();
            row["course_dir"] = courses.toStdString();
            for (const char* day : {"0", "1", "2", "3", "4"}) {
                const int start = 6 * 60 + r * 20; // 06:00 onwards, 20 minutes apart
                row["weekdays"][day] = Json::array(
                    {Json{{"start", QTime(start / 60, start % 60).toString("HH:mm").toStdString()},
                          {"end", QTime((start + 15) / 60, (start + 15) % 60).toString("HH:mm").toStdString()}}});
            }
            cfg_["rows"].push_back(row);
        }
        cfg_["running"] = running;
        store_ = std::make_unique<schedule_mode::ScheduleStore>(dir_.filePath(QStringLiteral("schedule.json")));
        store_->save(cfg_);
        ScheduleEngineOptions options;
        options.monotonic = [this] { return mono_; };
        options.store = store_.get();
        options.music_folder = dir_.filePath(QStringLiteral("music"));
        engine_ = ScheduleEngine::create(std::make_shared<ScheduleMediaBackend>(), cfg_, options);
        now_ = QDateTime(QDate(2024, 3, 4), at);
        engine_->tick(now_);
    }

    QTemporaryDir dir_;
    Json cfg_;
    std::unique_ptr<schedule_mode::ScheduleStore> store_;
    std::shared_ptr<ScheduleEngine> engine_;
    QDateTime now_;
    double mono_ = 1000.0;
};

void run_ticks(benchmark::State& state, bool running, QTime at, const char* expected)
{
    TickBench bench(running, at);
    if (bench.engine_->tick(bench.now_) != QLatin1String(expected))
        state.SkipWithError("the engine is not in the expected state");
    for (auto _ : state) {
        bench.mono_ += 0.001;
        benchmark::DoNotOptimize(bench.engine_->tick(bench.now_));
    }
}

void BM_TickIdle(benchmark::State& state)
{
    run_ticks(state, false, QTime(9, 5), "idle");
}
BENCHMARK(BM_TickIdle)->Unit(benchmark::kMicrosecond);

void BM_TickWaiting(benchmark::State& state)
{
    run_ticks(state, true, QTime(5, 0), "waiting");
}
BENCHMARK(BM_TickWaiting)->Unit(benchmark::kMicrosecond);

// Row 49's slot: the search passes 49 rows first.
void BM_TickPlaying(benchmark::State& state)
{
    run_ticks(state, true, QTime(22, 25), "playing");
}
BENCHMARK(BM_TickPlaying)->Unit(benchmark::kMicrosecond);

// Reference: the slot search alone.
void BM_ReferenceActiveSlot(benchmark::State& state)
{
    TickBench bench(true, QTime(5, 0));
    for (auto _ : state)
        benchmark::DoNotOptimize(active_slot(bench.cfg_, 0, 22 * 60 + 25));
}
BENCHMARK(BM_ReferenceActiveSlot)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
