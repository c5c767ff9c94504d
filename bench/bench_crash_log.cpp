// A call of `_log_exc` for a key inside its 60-s window must cost about one
// map look-up: it runs on paths that fire for every event. Compared with a
// plain QHash look-up of the same key, and with the cost of a written entry.
#include "Calendar/core/crash_log.h"
#include "Calendar/core/data_paths.h"

#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

using namespace brindle;

void BM_SwallowedLogExc(benchmark::State& state)
{
    QTemporaryDir dir;
    set_data_dir_override(dir.path());
    const QString key = QStringLiteral("notify:QWidget.MouseMove");
    try {
        throw std::runtime_error("repeated");
    } catch (...) {
        _log_exc(key); // the written entry; the loop only meets the limit
        for (auto _ : state)
            _log_exc(key);
    }
    set_data_dir_override(QString());
}
BENCHMARK(BM_SwallowedLogExc);

// Reference: the one look-up the limit needs.
void BM_ReferenceHashLookup(benchmark::State& state)
{
    QHash<QString, double> seen;
    for (int i = 0; i < 200; ++i)
        seen.insert(QStringLiteral("key-%1").arg(i), i);
    const QString key = QStringLiteral("key-17");
    for (auto _ : state)
        benchmark::DoNotOptimize(seen.find(key));
}
BENCHMARK(BM_ReferenceHashLookup);

// A written entry with a stack whose frames are already known.
void BM_WrittenLogExc(benchmark::State& state)
{
    QTemporaryDir dir;
    set_data_dir_override(dir.path());
    double now = 0.0;
    _set_crash_log_clock(CrashLogClock{[&now] { return now; }, {}});
    for (auto _ : state) {
        now += 61.0;
        try {
            throw std::runtime_error("written");
        } catch (...) {
            _log_exc(QStringLiteral("bench"));
        }
    }
    _set_crash_log_clock({});
    set_data_dir_override(QString());
}
BENCHMARK(BM_WrittenLogExc);

} // namespace

BENCHMARK_MAIN();
