// One run on 1,000,000 files made here in nested folders: the index build to
// its last root_finished against `updatedb` of plocate on the same tree;
// substring queries through the filter worker (rare and common keyword,
// first batch and end) against `plocate -i -b -d`; database sizes and peak
// memory of both builds.
#include "Calendar/core/data_paths.h"
#include "Calendar/core/live_threads.h"
#include "search/file_build_thread.h"
#include "search/file_filter_query.h"
#include "search/file_filter_thread.h"
#include "search/file_index_store.h"
#include "search/index_paths.h"
#include "search/walk_feed.h"

#include "search_bench_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace brindle;
using brindle::bench::make_search_tree;
using brindle::bench::timed_filter_job;
using brindle::bench::timed_plocate;
using brindle::bench::TimedJob;

namespace {

struct ChildRun {
    double wall_s = 0; // whole child
    double cpu_s = 0;  // user + system of the whole child
    long peak_kib = 0;
    double mark_s = -1; // the child's own mark (our build: last root_finished)
    double mark_cpu_s = -1;
};

double cpu_seconds(const struct rusage& ru)
{
    return ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1e6;
}

// Runs `fn` in a child process; `fn` may write two doubles (its own wall and
// CPU mark) to the descriptor it gets.
ChildRun run_child(const std::function<void(int)>& fn)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    QElapsedTimer t;
    t.start();
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(fds[0]);
        fn(fds[1]);
        _exit(0);
    }
    ::close(fds[1]);
    ChildRun out;
    double mark[2] = {-1, -1};
    if (::read(fds[0], mark, sizeof mark) == sizeof mark) {
        out.mark_s = mark[0];
        out.mark_cpu_s = mark[1];
    }
    ::close(fds[0]);
    int status = 0;
    struct rusage ru { };
    wait4(pid, &status, 0, &ru);
    out.wall_s = t.nsecsElapsed() / 1e9;
    out.cpu_s = cpu_seconds(ru);
    out.peak_kib = ru.ru_maxrss;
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
    // `bench_index_build TREE` reuses a tree made by an earlier run.
    const QString tree = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.filePath(QStringLiteral("tree"));
    const QString data = tmp.filePath(QStringLiteral("data"));
    QDir().mkpath(data);
    set_data_dir_override(data);
    QElapsedTimer clock;
    clock.start();
    if (argc <= 1 && !make_search_tree(tree, 1000000, true)) {
        std::fprintf(stderr, "tree creation failed\n");
        return 1;
    }
    std::printf("tree of 1,000,001 files ready in %.1f s\n", clock.nsecsElapsed() / 1e9);

    const QString plocate_db = tmp.filePath(QStringLiteral("plocate.db"));
    auto ours = [&] {
        QDir(file_index_dir()).removeRecursively();
        return run_child([&](int fd) {
            QElapsedTimer since;
            since.start();
            double mark[2] = {-1, -1};
            FileIndexStore store;
            FileBuildThread build(&store, {tree}, {}, {}, true);
            QObject::connect(
                &build, &FileBuildThread::root_finished, &build,
                [&](const QString&, qint64, double) {
                    struct rusage ru { };
                    getrusage(RUSAGE_SELF, &ru);
                    mark[0] = since.nsecsElapsed() / 1e9;
                    mark[1] = cpu_seconds(ru);
                },
                Qt::DirectConnection);
            start_thread(&build);
            build.wait();
            (void)!::write(fd, mark, sizeof mark);
        });
    };
    auto updatedb = [&] {
        return run_child([&](int) {
            execlp("updatedb", "updatedb", "-U", QFile::encodeName(tree).constData(), "-o",
                   QFile::encodeName(plocate_db).constData(), "-l", "0", static_cast<char*>(nullptr));
            _exit(127);
        });
    };
    // The walk alone, every entry listed and stat-ed and handed over, on
    // one worker and on the build's number of workers.
    auto walk_alone = [&](int workers) {
        return run_child([&](int fd) {
            QElapsedTimer since;
            since.start();
            const PathFilter filter;
            qint64 entries = 0;
            {
                WalkFeed walk(tree, filter, nullptr, workers);
                std::vector<WalkEntry> chunk;
                while (walk.next_chunk(chunk))
                    entries += qint64(chunk.size());
            }
            struct rusage ru { };
            getrusage(RUSAGE_SELF, &ru);
            const double mark[2] = {since.nsecsElapsed() / 1e9, cpu_seconds(ru)};
            if (entries > 0)
                (void)!::write(fd, mark, sizeof mark);
        });
    };
    // Alternated, A B A B A B; medians.
    std::vector<double> o_wall, o_cpu, r_wall, r_cpu, w1_wall, w1_cpu, wn_wall, wn_cpu;
    long o_kib = 0, r_kib = 0;
    for (int i = 0; i < 3; ++i) {
        const ChildRun a = ours();
        const ChildRun b = updatedb();
        std::printf("  run %d: build to root_finished %.2f s (CPU %.2f s; child with vacuum %.2f s); "
                    "updatedb %.2f s (CPU %.2f s)\n",
                    i + 1, a.mark_s, a.mark_cpu_s, a.wall_s, b.wall_s, b.cpu_s);
        o_wall.push_back(a.mark_s);
        o_cpu.push_back(a.mark_cpu_s);
        r_wall.push_back(b.wall_s);
        r_cpu.push_back(b.cpu_s);
        o_kib = std::max(o_kib, a.peak_kib);
        r_kib = std::max(r_kib, b.peak_kib);
        const ChildRun w1 = walk_alone(1);
        const ChildRun wn = walk_alone(WalkFeed::default_workers());
        std::printf("  run %d: walk alone on 1 worker %.2f s (CPU %.2f s), on %d workers %.2f s (CPU %.2f s)\n", i + 1,
                    w1.mark_s, w1.mark_cpu_s, WalkFeed::default_workers(), wn.mark_s, wn.mark_cpu_s);
        w1_wall.push_back(w1.mark_s);
        w1_cpu.push_back(w1.mark_cpu_s);
        wn_wall.push_back(wn.mark_s);
        wn_cpu.push_back(wn.mark_cpu_s);
    }
    std::printf("walk alone, median: 1 worker %.2f s wall, %.2f s CPU; %d workers %.2f s wall, %.2f s CPU\n",
                median(w1_wall), median(w1_cpu), WalkFeed::default_workers(), median(wn_wall), median(wn_cpu));
    std::printf("build to last root_finished (vacuum excluded), median: %.2f s wall, %.2f s CPU, peak RSS %ld KiB; "
                "updatedb: %.2f s wall, %.2f s CPU, peak RSS %ld KiB\n",
                median(o_wall), median(o_cpu), o_kib, median(r_wall), median(r_cpu), r_kib);
    qint64 index_bytes = 0;
    for (const QFileInfo& f : QDir(file_index_dir()).entryInfoList(QDir::Files))
        index_bytes += f.size();
    std::printf("database size: index %.1f MB (after vacuum), plocate %.1f MB\n", index_bytes / 1048576.0,
                QFileInfo(plocate_db).size() / 1048576.0);

    FileIndexStore store;
    FileFilterThread worker(&store);
    // Each keyword five times, alternating with plocate; medians.
    const QStringList keywords{QStringLiteral("zebra"), QStringLiteral("report")};
    std::map<QString, std::vector<double>> first, end, ref;
    std::map<QString, qint64> rows, ref_rows;
    for (int rep = 0; rep < 5; ++rep)
        for (const QString& kw : keywords) {
            const TimedJob t = timed_filter_job(worker, store, tree, kw, rep + 1);
            ref[kw].push_back(timed_plocate(plocate_db, kw, &ref_rows[kw]));
            first[kw].push_back(t.first_ms);
            end[kw].push_back(t.end_ms);
            rows[kw] = t.rows;
        }
    for (const QString& kw : keywords)
        std::printf("query '%s', median of 5: filter worker first batch %.1f ms, end %.1f ms (%lld rows); "
                    "plocate %.1f ms (%lld rows)\n",
                    kw.toUtf8().constData(), median(first[kw]), median(end[kw]), static_cast<long long>(rows[kw]),
                    median(ref[kw]), static_cast<long long>(ref_rows[kw]));
    // The store's query alone, through the name index and by the full scan
    // of every name it replaces.
    for (const QString& kw : keywords)
        for (const bool use_index : {true, false}) {
            std::vector<double> first_ms, end_ms;
            qint64 n = 0;
            for (int rep = 0; rep < 5; ++rep) {
                QElapsedTimer t;
                t.start();
                FileFilterQuery q = store.iter_filter(tree, {kw});
                q.set_use_name_index(use_index);
                double first = -1;
                n = 0;
                while (q.next()) {
                    if (first < 0)
                        first = t.nsecsElapsed() / 1e6;
                    ++n;
                }
                first_ms.push_back(first);
                end_ms.push_back(t.nsecsElapsed() / 1e6);
            }
            std::printf("iter_filter '%s' %s, median of 5: first row %.1f ms, end %.1f ms (%lld rows)\n",
                        kw.toUtf8().constData(), use_index ? "through the name index" : "by the full name scan",
                        median(first_ms), median(end_ms), static_cast<long long>(n));
        }
    worker.stop();
    return 0;
}
