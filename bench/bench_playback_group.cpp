// A course row's playback group over 40 media files whose first 30 fill the
// row's one-hour slot: measured afresh (the settings dialog) against the
// playback engine's warm duration cache.
#include "schedule_mode/playback_group.h"
#include "seconds_reporter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

using namespace brindle;
using namespace brindle::schedule_mode;

QByteArray le_field(quint32 value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
    return out;
}

// Two minutes of 8 kHz mono 8-bit sound each.
struct Course {
    QTemporaryDir dir_;
    QStringList files_;
    ScheduleRow row_;

    Course()
    {
        const quint32 samples = 8000 * 120;
        const QByteArray header = "RIFF" + le_field(36 + samples, 4) + "WAVEfmt " + le_field(16, 4) + le_field(1, 2)
            + le_field(1, 2) + le_field(8000, 4) + le_field(8000, 4) + le_field(1, 2) + le_field(8, 2) + "data"
            + le_field(samples, 4);
        const QByteArray bytes = header + QByteArray(int(samples), '\x80');
        for (int i = 1; i <= 40; ++i) {
            const QString rel = QStringLiteral("第%1单元/%2.wav").arg(i / 10).arg(i, 2, 10, QLatin1Char('0'));
            QDir().mkpath(QFileInfo(dir_.filePath(rel)).absolutePath());
            QFile file(dir_.filePath(rel));
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
            files_ << rel;
        }
        row_ = new_row();
        row_["weekdays"]["0"] = Json::parse(R"([{"start": "08:00", "end": "09:00"}])");
    }
};

Course& course()
{
    static Course c;
    return c;
}

void BM_GroupCold(benchmark::State& state)
{
    Course& c = course();
    for (auto _ : state)
        benchmark::DoNotOptimize(compute_group_range(c.files_, c.dir_.path(), c.row_));
}
BENCHMARK(BM_GroupCold)->Unit(benchmark::kMillisecond);

void BM_GroupWarm(benchmark::State& state)
{
    Course& c = course();
    DurationCache cache;
    compute_group_range(c.files_, c.dir_.path(), c.row_, &cache);
    for (auto _ : state)
        benchmark::DoNotOptimize(compute_group_range(c.files_, c.dir_.path(), c.row_, &cache));
}
BENCHMARK(BM_GroupWarm)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    const PlaybackGroup group = compute_group_range(course().files_, course().dir_.path(), course().row_);
    std::printf("group: %d..%d of %d files\n", group.start, group.end, int(course().files_.size()));
    benchmark::Initialize(&argc, argv);
    SecondsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& s = reporter.seconds_;
    if (s.count("BM_GroupCold") && s.count("BM_GroupWarm"))
        std::printf("cold / warm: %.1f\n", s["BM_GroupCold"] / s["BM_GroupWarm"]);
    benchmark::Shutdown();
    return 0;
}
