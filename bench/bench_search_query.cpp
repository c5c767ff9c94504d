// A search from the start to its end on 1,000,001 files made here (or in
// the folder given): through the page as the user runs it (start_file_search
// to the final status line, the rows in the list), through the filter worker
// alone (submit to job_done), and the store's query and count alone, each
// alternated with `plocate -i -b -d` on the same tree, for a rare and a
// common keyword; medians.
#include "Calendar/core/data_paths.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/filesearch/file_search_feature.h"
#include "Calendar/filesearch/result_table.h"
#include "search/file_build_thread.h"
#include "search/file_filter_query.h"
#include "search/file_filter_thread.h"
#include "search/file_index_store.h"

#include "event_loop_waits.h"
#include "search_bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <vector>

using namespace brindle;
using brindle::bench::make_search_tree;
using brindle::bench::SearchBenchPage;
using brindle::bench::timed_filter_job;
using brindle::bench::timed_plocate;
using brindle::bench::TimedJob;
using brindle::bench::wait_until;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double ms_since(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int reps = qEnvironmentVariableIsSet("BENCH_REPS") ? qEnvironmentVariableIntValue("BENCH_REPS") : 7;
    QTemporaryDir tmp;
    // `bench_search_query TREE` makes the tree there once and reuses it after.
    const QString tree = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.filePath(QStringLiteral("tree"));
    // BENCH_DATA=FOLDER keeps the data folder, the index in it, there.
    const QString data = qEnvironmentVariableIsSet("BENCH_DATA") ? qEnvironmentVariable("BENCH_DATA")
                                                                 : tmp.filePath(QStringLiteral("data"));
    QDir().mkpath(data);
    set_data_dir_override(data);
    QElapsedTimer clock;
    clock.start();
    if (!QFileInfo::exists(tree) && !make_search_tree(tree, 1000000, true)) {
        std::fprintf(stderr, "tree creation failed\n");
        return 1;
    }
    std::printf("tree ready in %.1f s\n", clock.nsecsElapsed() / 1e9);

    // Both indexes, once.
    clock.restart();
    {
        FileIndexStore store;
        FileBuildThread build(&store, {tree}, {}, {}, true);
        start_thread(&build);
        build.wait();
    }
    std::printf("index built in %.1f s\n", clock.nsecsElapsed() / 1e9);
    const QString plocate_db = tmp.filePath(QStringLiteral("plocate.db"));
    clock.restart();
    if (QProcess::execute(
            QStringLiteral("updatedb"),
            {QStringLiteral("-U"), tree, QStringLiteral("-o"), plocate_db, QStringLiteral("-l"), QStringLiteral("0")})
        != 0) {
        std::fprintf(stderr, "updatedb failed\n");
        return 1;
    }
    std::printf("plocate database built in %.1f s\n", clock.nsecsElapsed() / 1e9);

    SearchBenchPage bench_page(data, tree);
    FileSearchFeature& feature = bench_page.feature();
    const auto settled = [&] { return bench_page.settled(); };
    // The page adopts the index (and starts its change monitor) at its first search.
    feature.widgets().search_edit->setText(QStringLiteral("warm-up"));
    feature.start_file_search();
    wait_until(settled, 600000);

    FileIndexStore& store = *feature.file_index();
    FileFilterThread worker(&store);

    struct Figures {
        std::vector<double> page, page_first, worker, query, count, ref;
        qint64 page_total = 0, page_shown = 0, worker_rows = 0, worker_total = 0, query_rows = 0, ref_rows = 0;
        qint64 count_total = 0;
    };
    std::map<QString, Figures> figures;
    const QStringList keywords{QStringLiteral("zebra"), QStringLiteral("report")};
    for (int rep = 0; rep < reps; ++rep)
        for (const QString& kw : keywords) {
            Figures& f = figures[kw];
            // 1. The page: from start_file_search to its final line. Alternate
            // texts, so that each run is a new query of the same keyword.
            double first = -1;
            QElapsedTimer t;
            auto rows_conn = QObject::connect(feature.widgets().file_result_table->model(),
                                              &QAbstractItemModel::rowsInserted, &feature, [&] {
                                                  if (first < 0)
                                                      first = ms_since(t);
                                              });
            feature.widgets().search_edit->setText(kw + QString(rep % 2 ? QStringLiteral(" ") : QString()));
            t.start();
            feature.start_file_search();
            wait_until(settled, 60000);
            f.page.push_back(ms_since(t));
            f.page_first.push_back(first);
            QObject::disconnect(rows_conn);
            f.page_total = feature.snapshot().search_total;
            f.page_shown = feature.widgets().file_result_table->rowCount();
            f.ref.push_back(timed_plocate(plocate_db, kw, &f.ref_rows));

            // 2. The filter worker alone.
            const TimedJob job = timed_filter_job(worker, store, tree, kw, rep + 1);
            f.worker.push_back(job.end_ms);
            f.worker_rows = job.rows;
            f.worker_total = job.total;
            f.ref.push_back(timed_plocate(plocate_db, kw, &f.ref_rows));

            // 3. The store's query (its rows, to the limit) and its count alone.
            t.start();
            FileFilterQuery q = store.iter_filter(tree, {kw});
            qint64 n = 0;
            while (q.next())
                ++n;
            f.query.push_back(ms_since(t));
            f.query_rows = n;
            t.start();
            f.count_total = store.iter_filter(tree, {kw}).count_all().value_or(-1);
            f.count.push_back(ms_since(t));
        }
    worker.stop();
    for (const QString& kw : keywords) {
        const Figures& f = figures.at(kw);
        std::printf("'%s', medians of %d:\n", qPrintable(kw), reps);
        std::printf("  page, start to final line: %.1f ms (first rows %.1f ms; %lld shown of %lld)\n", median(f.page),
                    median(f.page_first), static_cast<long long>(f.page_shown), static_cast<long long>(f.page_total));
        std::printf("  filter worker, submit to job_done: %.1f ms (%lld rows, total %lld)\n", median(f.worker),
                    static_cast<long long>(f.worker_rows), static_cast<long long>(f.worker_total));
        std::printf("  store query alone: %.1f ms (%lld rows); its count alone: %.1f ms (%lld)\n", median(f.query),
                    static_cast<long long>(f.query_rows), median(f.count), static_cast<long long>(f.count_total));
        std::printf("  plocate -i -b: %.1f ms (%lld rows)\n", median(f.ref), static_cast<long long>(f.ref_rows));
    }
    return 0;
}
