// The database side of an index build alone: the rows of the generated tree
// of bench_index_build (1,000,001 files in 1,111 folders), made in memory in
// the walk's order, written batch by batch as the build thread writes them,
// then the end of the build. Each batch is prepared first (the batching
// thread's part in a build) and then written (the writer's part). Wall and
// thread CPU time of each phase, medians of five runs; no file system walk, so the figures hold still under load.
#include "Calendar/core/data_paths.h"
#include "search/build_dir_totals.h"
#include "search/file_index_store.h"
#include "search/prepared_file_batch.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace brindle;

namespace {

const char* const kWriteStems[] = {"report", "photo", "invoice", "meeting-notes", "draft", "backup", "budget", "scan"};
const char* const kWriteExts[] = {".docx", ".jpg", ".pdf", ".txt", ".xlsx", ".mp4", ".png", ".csv"};

double thread_cpu_s()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Folder {
    QString path;
    std::vector<FileResultRow> rows; // in byte order of their names
};

// The folders of the generated tree, each listed whole, parents first.
std::vector<Folder> make_rows(const QString& root)
{
    std::vector<Folder> out;
    auto sorted = [](std::vector<FileResultRow> rows) {
        std::sort(rows.begin(), rows.end(),
                  [](const FileResultRow& a, const FileResultRow& b) { return a.name.toUtf8() < b.name.toUtf8(); });
        return rows;
    };
    const double mtime = 1.7e9;
    std::vector<FileResultRow> top;
    for (int a = 0; a < 10; ++a)
        top.push_back({QStringLiteral("Projects %1").arg(a), root, 0, mtime, true, {}});
    out.push_back({root, sorted(top)});
    int made = 0;
    for (int a = 0; a < 10; ++a) {
        const QString pa = QStringLiteral("%1/Projects %2").arg(root).arg(a);
        std::vector<FileResultRow> level;
        for (int b = 0; b < 10; ++b)
            level.push_back({QStringLiteral("Client-%1").arg(b), pa, 0, mtime, true, {}});
        if (a == 3)
            level.push_back({QStringLiteral("zebra_unique.pdf"), pa, 0, mtime, false, {}});
        out.push_back({pa, sorted(level)});
        for (int b = 0; b < 10; ++b) {
            const QString cb = QStringLiteral("%1/Client-%2").arg(pa).arg(b);
            std::vector<FileResultRow> years;
            for (int c = 0; c < 10; ++c)
                years.push_back({QString::number(2010 + c), cb, 0, mtime, true, {}});
            out.push_back({cb, sorted(years)});
            for (int c = 0; c < 10; ++c) {
                const QString y = QStringLiteral("%1/%2").arg(cb).arg(2010 + c);
                std::vector<FileResultRow> files;
                for (int i = 0; i < 1000; ++i, ++made)
                    files.push_back({QString::fromLatin1(kWriteStems[made % 8]) + QLatin1Char('_')
                                         + QString::number(made) + QString::fromLatin1(kWriteExts[(made / 8) % 8]),
                                     y,
                                     0,
                                     mtime + made,
                                     false,
                                     {}});
                out.push_back({y, sorted(files)});
            }
        }
    }
    return out;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString root = tmp.filePath(QStringLiteral("tree"));
    const std::vector<Folder> folders = make_rows(root);
    std::vector<double> prep_wall, prep_cpu, ins_wall, ins_cpu, fin_wall, fin_cpu;
    qint64 rows = 0;
    std::vector<std::vector<FileResultRow>> batches(1);
    for (const Folder& f : folders)
        for (const FileResultRow& r : f.rows) {
            if (int(batches.back().size()) == FileIndexStore::BUILD_BATCH)
                batches.emplace_back();
            batches.back().push_back(r);
        }
    for (int run = 0; run < 5; ++run) {
        const QString data = tmp.filePath(QStringLiteral("data%1").arg(run));
        QDir().mkpath(data);
        set_data_dir_override(data);
        FileIndexStore store;
        IndexConn conn = store.write_conn(root);
        // As the build thread does: the sums, the build's pragmas, one transaction per batch.
        BuildDirTotals totals(*conn);
        const qint64 rid = FileIndexStore::prepare_root_build(*conn, root, true);
        conn->execute(QStringLiteral("PRAGMA synchronous=OFF"));
        conn->execute(QStringLiteral("PRAGMA temp_store=FILE"));
        conn->execute(QStringLiteral("PRAGMA cache_size=-32768"));
        conn->execute(QStringLiteral("BEGIN"));
        DirIdCache cache(FileIndexStore::DIR_CACHE_CAP);
        QElapsedTimer wall;
        wall.start();
        const double cpu_p = thread_cpu_s();
        std::vector<PreparedFileBatch> prepared(batches.size());
        for (std::size_t i = 0; i < batches.size(); ++i)
            prepared[i].prepare(batches[i]);
        prep_wall.push_back(wall.nsecsElapsed() / 1e9);
        prep_cpu.push_back(thread_cpu_s() - cpu_p);
        wall.restart();
        const double cpu0 = thread_cpu_s();
        for (std::size_t i = 0; i < batches.size(); ++i) {
            FileIndexStore::write_prepared(*conn, root, true, prepared[i], &cache, &totals);
            if (int(batches[i].size()) == FileIndexStore::BUILD_BATCH) {
                conn->commit();
                conn->execute(QStringLiteral("BEGIN"));
            }
        }
        ins_wall.push_back(wall.nsecsElapsed() / 1e9);
        ins_cpu.push_back(thread_cpu_s() - cpu0);
        wall.restart();
        const double cpu1 = thread_cpu_s();
        FileIndexStore::leave_log_to_checkpointer(*conn);
        rows = FileIndexStore::finalize_root_build(*conn, rid, true, &totals);
        fin_wall.push_back(wall.nsecsElapsed() / 1e9);
        fin_cpu.push_back(thread_cpu_s() - cpu1);
        std::printf("  run %d: preparing %.2f s (thread CPU %.2f s), writing %.2f s (thread CPU %.2f s), "
                    "end of build %.2f s (thread CPU %.2f s)\n",
                    run + 1, prep_wall.back(), prep_cpu.back(), ins_wall.back(), ins_cpu.back(), fin_wall.back(),
                    fin_cpu.back());
        conn.reset();
        QDir(data).removeRecursively();
    }
    std::printf("%lld rows, median of 5: preparing %.2f s (thread CPU %.2f s), writing %.2f s (thread CPU %.2f s), "
                "end of build %.2f s (thread CPU %.2f s)\n",
                static_cast<long long>(rows), median(prep_wall), median(prep_cpu), median(ins_wall), median(ins_cpu),
                median(fin_wall), median(fin_cpu));
    return 0;
}
