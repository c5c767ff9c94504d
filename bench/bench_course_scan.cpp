// The course list of a folder tree of 10,000 files in 500 folders: the
// natural-order scan against a bare recursive walk of the same tree.
#include "schedule_mode/course_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <filesystem>

namespace {

using namespace brindle::schedule_mode;

const QString& course_tree()
{
    static QTemporaryDir root;
    static const bool built = [] {
        for (int folder = 0; folder < 500; ++folder) {
            const QString dir = root.filePath(QStringLiteral("第%1单元/Part %2").arg(folder / 25).arg(folder % 25));
            QDir().mkpath(dir);
            for (int file = 0; file < 20; ++file) {
                QFile f(QDir(dir).filePath(QStringLiteral("Lesson%1 导入.mp4").arg(file)));
                f.open(QIODevice::WriteOnly);
            }
        }
        return true;
    }();
    (void)built;
    static const QString path = root.path();
    return path;
}

void BM_ScanCourseFiles(benchmark::State& state)
{
    const QString& root = course_tree();
    for (auto _ : state)
        benchmark::DoNotOptimize(scan_course_files(root));
}
BENCHMARK(BM_ScanCourseFiles)->Unit(benchmark::kMillisecond);

// Reference: the walk alone, no filtering, keys or sorting.
void BM_ReferenceBareWalk(benchmark::State& state)
{
    const std::filesystem::path root(course_tree().toStdString());
    for (auto _ : state) {
        size_t files = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
            files += entry.is_regular_file() ? 1 : 0;
        benchmark::DoNotOptimize(files);
    }
}
BENCHMARK(BM_ReferenceBareWalk)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
