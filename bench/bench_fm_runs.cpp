// The file-management runs. Scanning 100,000 files on tmpfs into
// fm_scan.db (mode "各层级文件夹内文件") against a plain recursive listing
// of the same tree, the two taken in turns (target <= 4x); and the chunked grid fill of 200,000
// scanned rows: the time until the first chunk is in, and the longest
// event-loop step after it against one more 20,000-row append to the
// same filled grid with its event-loop turn (target <= 1.5x).
#include "Calendar/core/data_paths.h"
#include "Calendar/core/sqlite_connection.h"
#include "file_extract/fm_scan_db.h"
#include "file_extract/fm_table_model.h"
#include "file_extract/ui/file_manage_page.h"
#include "file_extract/ui/fm_run_controller.h"
#include "file_extract/ui/fm_table_view.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

using namespace brindle;

QString tmpfs_base()
{
    return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
}

struct Tree {
    QTemporaryDir dir_{tmpfs_base() + QStringLiteral("/bench_fm_runs-XXXXXX")};
    QString root() const { return dir_.filePath(QStringLiteral("tree")); }
    Tree()
    {
        for (int f = 0; f < 500; ++f) {
            const QString folder = QStringLiteral("%1/项目%2/子目录%3").arg(root()).arg(f / 10).arg(f % 10);
            QDir().mkpath(folder);
            for (int i = 0; i < 200; ++i) {
                QFile file(QStringLiteral("%1/文件%2.txt").arg(folder).arg(i));
                file.open(QIODevice::WriteOnly);
            }
        }
    }
};

Tree& tree()
{
    static Tree t;
    return t;
}

long list_recursively(const QByteArray& path)
{
    DIR* d = ::opendir(path.constData());
    if (!d)
        return 0;
    long files = 0;
    while (const dirent* e = ::readdir(d)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        if (e->d_type == DT_DIR)
            files += list_recursively(path + '/' + n);
        else
            ++files;
    }
    ::closedir(d);
    return files;
}

void BM_PlainRecursiveListing(benchmark::State& state)
{
    const QByteArray root = QFile::encodeName(tree().root());
    for (auto _ : state)
        benchmark::DoNotOptimize(list_recursively(root));
}

void BM_ScanIntoDatabase(benchmark::State& state)
{
    const QString db = tree().dir_.filePath(QStringLiteral("fm_scan.db"));
    for (auto _ : state)
        benchmark::DoNotOptimize(_fm_build_index_db(db, tree().root(), fm_scan_modes()[3]));
}

BENCHMARK(BM_PlainRecursiveListing)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ScanIntoDatabase)->Unit(benchmark::kMillisecond)->Iterations(5);

double process_cpu_ms()
{
    rusage use{};
    ::getrusage(RUSAGE_SELF, &use);
    return (use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1e3 + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e3;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct ScanFigures {
    double listing_ms = 0, scan_ms = 0, listing_cpu_ms = 0, scan_cpu_ms = 0, lowest = 0, highest = 0;
};

// The listing and the scan taken in turns, so a change of load on a shared
// machine falls on both; medians of the rounds. CPU time is the process's,
// the scan's writer thread included.
ScanFigures alternating_scan_figures(int rounds = 9, int per_round = 3)
{
    const QByteArray root = QFile::encodeName(tree().root());
    const QString db = tree().dir_.filePath(QStringLiteral("fm_scan.db"));
    std::vector<double> wall[2], cpu[2], ratios;
    for (int r = 0; r < rounds; ++r) {
        for (int which = 0; which < 2; ++which) {
            QElapsedTimer t;
            const double cpu_before = process_cpu_ms();
            t.start();
            for (int i = 0; i < per_round; ++i) {
                if (which == 0)
                    benchmark::DoNotOptimize(list_recursively(root));
                else
                    benchmark::DoNotOptimize(_fm_build_index_db(db, tree().root(), fm_scan_modes()[3]));
            }
            wall[which].push_back(t.nsecsElapsed() / 1e6 / per_round);
            cpu[which].push_back((process_cpu_ms() - cpu_before) / per_round);
        }
        ratios.push_back(wall[1].back() / wall[0].back());
    }
    std::sort(ratios.begin(), ratios.end());
    return {median(wall[0]), median(wall[1]), median(cpu[0]), median(cpu[1]), ratios.front(), ratios.back()};
}

std::vector<FMTableModel::PathNameFolder> chunk_rows()
{
    std::vector<FMTableModel::PathNameFolder> rows;
    for (int i = 0; i < 20000; ++i)
        rows.push_back({QStringLiteral("/data/项目%1/子目录/文件%2.txt").arg(i % 50).arg(i),
                        QStringLiteral("文件%1.txt").arg(i), QStringLiteral("子目录")});
    return rows;
}

struct FillFigures {
    double first_chunk_ms = 0;
    double longest_step_ms = 0;
    int steps = 0;
    double append_ms = 0; // one more 20,000-row append to the filled grid, with its event-loop turn
};

FillFigures fill_200k()
{
    QTemporaryDir data(tmpfs_base() + QStringLiteral("/bench_fm_fill-XXXXXX"));
    set_data_dir_override(data.path());
    const QString db_path = data.filePath(QStringLiteral("fm_scan.db"));
    _fm_prepare_db(db_path);
    {
        auto db = SqliteConnection::open(db_path);
        std::vector<SqlParams> rows;
        for (int i = 0; i < 200000; ++i)
            rows.push_back({QStringLiteral("/data/项目%1/子目录/文件%2.txt").arg(i % 50).arg(i),
                            QStringLiteral("文件%1.txt").arg(i), QStringLiteral("子目录"), 1});
        db->executemany(QStringLiteral("INSERT INTO entries(path,name,folder,is_file) VALUES(?,?,?,?)"), rows);
        db->commit();
    }
    FileManagePageHost host;
    host.settings_file = data.filePath(QStringLiteral("file_manage_settings.json"));
    FileManagePage page(std::move(host));
    page.resize(1200, 800);
    page.show();
    QApplication::processEvents();
    auto& ctl = static_cast<FmRunController&>(page.run_actions());
    FillFigures out;
    QElapsedTimer t;
    t.start();
    ctl._fm_populate_from_db();
    QApplication::processEvents();
    out.first_chunk_ms = t.nsecsElapsed() / 1e6;
    // Each timer step is one turn of the event loop that adds a chunk.
    while (ctl.fill_pending()) {
        QElapsedTimer step;
        step.start();
        QApplication::processEvents(QEventLoop::AllEvents);
        out.longest_step_ms = std::max(out.longest_step_ms, step.nsecsElapsed() / 1e6);
        ++out.steps;
    }
    const auto rows = chunk_rows();
    QElapsedTimer append;
    append.start();
    page.widgets().fm_model->append_rows(rows);
    QApplication::processEvents(QEventLoop::AllEvents);
    out.append_ms = append.nsecsElapsed() / 1e6;
    set_data_dir_override(QString());
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    tree();
    benchmark::RunSpecifiedBenchmarks();
    const ScanFigures scan = alternating_scan_figures();
    std::printf("scan of 100,000 files %.1f ms (CPU %.1f ms) / plain listing %.1f ms (CPU %.1f ms), medians of "
                "alternating rounds: %.2fx (target <= 4x); rounds %.2fx to %.2fx\n",
                scan.scan_ms, scan.scan_cpu_ms, scan.listing_ms, scan.listing_cpu_ms, scan.scan_ms / scan.listing_ms,
                scan.lowest, scan.highest);
    const FillFigures fill = fill_200k();
    const double append_ms = fill.append_ms;
    std::printf("fill of 200,000 rows: first chunk in %.1f ms; longest later step %.1f ms over %d turns; "
                "one 20,000-row append %.1f ms: %.2fx (target <= 1.5x)\n",
                fill.first_chunk_ms, fill.longest_step_ms, fill.steps, append_ms,
                append_ms > 0 ? fill.longest_step_ms / append_ms : 0.0);
    benchmark::Shutdown();
    return 0;
}
