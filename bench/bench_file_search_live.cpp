// Live upkeep of the file-search page on a generated tree: one row-level
// application of 1,500 change records on a table of 5,000 rows (target
// under 100 ms) against filling a plain QTableWidget with 5,000 rows; one
// watcher pass over 400 changed folders against listing those folders;
// and the GUI thread's longest stall during watcher passes while a build
// and a verification write the same index (the passes hand their writes to
// the index's edit writer). With BENCH_LIVE_TREE
// set to a large tree (a million files), instead: the CPU of the program
// and of its filter worker under one new file a second with the search box
// empty, against the same churn with the page parked (the monitor alone).
#include "Calendar/core/data_paths.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/filesearch/file_search_feature.h"
#include "Calendar/filesearch/result_table.h"
#include "Calendar/filesearch/search_settings.h"
#include "search/file_build_thread.h"
#include "search/file_filter_thread.h"
#include "search/file_index_store.h"
#include "search/index_verify_thread.h"
#include "support/keyed_single_shots.h"

#include "event_loop_waits.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>

using namespace brindle;
using brindle::bench::idle_for;
using brindle::bench::wait_until;

namespace {

void make_files(const QString& root, int dirs, int per_dir, const char* stem)
{
    for (int d = 0; d < dirs; ++d) {
        const QString dir = QStringLiteral("%1/d%2").arg(root).arg(d);
        QDir().mkpath(dir);
        for (int f = 0; f < per_dir; ++f) {
            QFile file(QStringLiteral("%1/%2_%3.txt").arg(dir, QString::fromLatin1(stem)).arg(d * per_dir + f));
            if (file.open(QIODevice::WriteOnly))
                file.write("x");
        }
    }
}

// Gaps between 1 ms ticks of the GUI thread's event loop.
struct StallMeter {
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ns_ = 0;
    double worst_ms_ = 0;
    StallMeter()
    {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            worst_ms_ = std::max(worst_ms_, (now - last_ns_) / 1e6);
            last_ns_ = now;
        });
    }
    void start()
    {
        worst_ms_ = 0;
        clock_.start();
        last_ns_ = 0;
        timer_.start();
    }
};

// CPU seconds of this process, and of its threads named `name` (Qt names a
// thread after its class; the kernel keeps 15 characters).
double process_cpu_s()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

double threads_cpu_s(const QByteArray& name)
{
    double sum = 0;
    const long tick = sysconf(_SC_CLK_TCK);
    for (const QString& tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name.left(15))
            continue;
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (f.size() > 12)
            sum += double(f[11].toLongLong() + f[12].toLongLong()) / double(tick);
    }
    return sum;
}

// A shown page over the settings in `data`; `verify`: its verification passes run.
FileSearchHost bench_host(brindle::test::KeyedSingleShots& deferred, const QString& data, bool verify)
{
    FileSearchHost host;
    host.defer = deferred.as_defer();
    host.page_shown = [] { return true; };
    host.window_shown = [] { return true; };
    host.search_initialized = [verify] { return verify; };
    host.settings_file = data + QStringLiteral("/file_search_settings.json");
    return host;
}

// One new file a second in `tree` with the box empty, the page shown and
// then parked; returns false when the page did not settle.
bool churn_on_large_index(const QString& tree, int seconds)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as it is measured
    QTemporaryDir tmp;
    const QString data = tmp.filePath(QStringLiteral("data"));
    QDir().mkpath(data);
    set_data_dir_override(data);
    SearchSettings settings;
    settings.root_dirs = {tree};
    _save_search_settings(data + QStringLiteral("/file_search_settings.json"), settings);
    brindle::test::KeyedSingleShots deferred;
    FileSearchFeature feature(bench_host(deferred, data, false)); // no verification pass meanwhile
    std::unique_ptr<QWidget> page(feature._create_file_search_page());
    page->resize(1200, 800);
    page->show();
    QElapsedTimer clock;
    clock.start();
    feature.widgets().search_edit->setText(QString());
    feature.widgets().search_timer->stop();
    feature.start_file_search();
    const auto settled = [&] {
        return feature.widgets().search_status_label->text().startsWith(QStringLiteral("搜索完成"))
            && !feature._filter_in_flight();
    };
    if (!wait_until(settled, 3600 * 1000)
        || !wait_until([&] { return feature.snapshot().usn_monitors_watching > 0; }, 600 * 1000))
        return false;
    std::printf("large index: %lld entries, %d rows shown, ready after %.0f s\n",
                static_cast<long long>(feature.snapshot().search_total),
                feature.widgets().file_result_table->rowCount(), clock.nsecsElapsed() / 1e9);
    // The folder is made first: a new folder is listed by a new query.
    QDir().mkpath(tree + QStringLiteral("/churn"));
    // The index's own work after the build (its name index, checkpoints)
    // ends before anything is measured.
    for (int window = 0; window < 300; ++window) {
        const double cpu = process_cpu_s();
        idle_for(3000);
        if (process_cpu_s() - cpu < 0.06)
            break;
    }
    const QByteArray worker_name = FileFilterThread::staticMetaObject.className();
    int made = 0;
    for (const bool parked : {false, true}) {
        if (parked)
            feature._fs_park();
        idle_for(3000);
        const qint64 queries0 = feature.snapshot().active_filter_seq;
        const double cpu0 = process_cpu_s();
        const double worker0 = threads_cpu_s(worker_name);
        clock.restart();
        for (int i = 0; i < seconds; ++i) {
            QFile f(QStringLiteral("%1/churn/new_%2.txt").arg(tree).arg(made++));
            if (f.open(QIODevice::WriteOnly))
                f.write("x");
            f.close();
            idle_for(1000);
        }
        const double wall = clock.nsecsElapsed() / 1e9;
        std::printf("1 new file/s for %d s, box empty, page %s: program %.2f %% of a core, filter worker %.2f %%, "
                    "%lld full queries\n",
                    seconds, parked ? "parked (reference: the monitor alone)" : "shown",
                    100 * (process_cpu_s() - cpu0) / wall, 100 * (threads_cpu_s(worker_name) - worker0) / wall,
                    static_cast<long long>(feature.snapshot().active_filter_seq - queries0));
    }
    QDir(tree + QStringLiteral("/churn")).removeRecursively();
    return true;
}

double plain_fill_ms(int rows)
{
    QTableWidget table(0, 4);
    QElapsedTimer t;
    t.start();
    table.setUpdatesEnabled(false);
    table.setRowCount(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 4; ++c)
            table.setItem(r, c, new QTableWidgetItem(QStringLiteral("cell %1").arg(r)));
    table.setUpdatesEnabled(true);
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("BENCH_LIVE_TREE")) {
        if (churn_on_large_index(qEnvironmentVariable("BENCH_LIVE_TREE"), 30))
            return 0;
        std::fprintf(stderr, "the large index did not settle\n");
        return 1;
    }
    QTemporaryDir tmp;
    const QString tree = tmp.filePath(QStringLiteral("tree"));
    const QString big = tmp.filePath(QStringLiteral("big"));
    const QString data = tmp.filePath(QStringLiteral("data"));
    QDir().mkpath(data);
    set_data_dir_override(data);
    make_files(tree, 400, 12, "item"); // 4,800 files in 400 folders, all within the scan cap
    SearchSettings settings;
    settings.root_dirs = {tree};
    settings.max_display_rows = 5000;
    _save_search_settings(data + QStringLiteral("/file_search_settings.json"), settings);

    brindle::test::KeyedSingleShots deferred;
    FileSearchFeature feature(bench_host(deferred, data, true));
    std::unique_ptr<QWidget> page(feature._create_file_search_page());
    page->resize(1200, 800);
    page->show();
    // Every match shown: the records below then edit rows in place, never
    // needing a filter pass to count matches not shown.
    feature.stage({.max_display_rows = 20000});
    feature.widgets().search_edit->setText(QStringLiteral("item"));
    feature.widgets().search_timer->stop();
    feature.start_file_search();
    if (!wait_until(
            [&] {
                return feature.widgets().search_status_label->text().startsWith(QStringLiteral("搜索完成"))
                    && !feature._filter_in_flight();
            },
            120000)) {
        std::fprintf(stderr, "search did not settle\n");
        return 1;
    }
    feature._fs_stop_usn_monitors();
    std::printf("rows shown: %d\n", feature.widgets().file_result_table->rowCount());

    // The paths the search showed, before any record edits the rows.
    QStringList shown;
    const ResultTable* table = feature.widgets().file_result_table;
    for (int r = 0; r < table->rowCount(); ++r)
        shown.append(table->item(r, 0)->data(Qt::UserRole).toString());
    // 1,500 records: 500 new rows, 500 refreshed, 500 removed.
    std::vector<double> apply_ms;
    for (int run = 0; run < 5; ++run) {
        UsnChangeBatch batch;
        for (int i = 0; i < 500; ++i) {
            batch.push_back({QStringLiteral("add"), QStringLiteral("%1/d0/item_new%2_%3.txt").arg(tree).arg(run).arg(i),
                             std::nullopt, false, 10, 1.7e9});
            batch.push_back({QStringLiteral("add"), shown.at(1000 + i + run * 700), std::nullopt, false, 99, 1.7e9});
            batch.push_back({QStringLiteral("remove"), shown.at(i * 2), std::nullopt, false, 0, 0.0});
        }
        feature.stage({.pending_usn = batch});
        QElapsedTimer t;
        t.start();
        feature._fs_apply_usn_partial();
        apply_ms.push_back(t.nsecsElapsed() / 1e6);
        if (!feature.widgets().search_status_label->text().startsWith(QStringLiteral("已实时更新索引"))) {
            std::fprintf(stderr, "the records were not applied in place: %s\n",
                         qPrintable(feature.widgets().search_status_label->text()));
            return 1;
        }
    }
    std::sort(apply_ms.begin(), apply_ms.end());
    std::printf("_fs_apply_usn_partial, 1,500 records on ~5,000 rows: median %.1f ms (target < 100 ms)\n",
                apply_ms[apply_ms.size() / 2]);
    std::printf("reference, plain QTableWidget fill of 5,000 rows: %.1f ms\n", plain_fill_ms(5000));

    // One watcher pass over 400 changed folders.
    QStringList dirs;
    for (int d = 0; d < 400; ++d) {
        dirs.append(QStringLiteral("%1/d%2").arg(tree).arg(d));
        QFile f(dirs.last() + QStringLiteral("/fresh.txt"));
        if (f.open(QIODevice::WriteOnly))
            f.write("y");
    }
    for (const QString& d : dirs)
        feature._on_fs_dir_changed(d);
    feature.widgets().fs_refresh_timer->stop();
    QElapsedTimer t;
    t.start();
    feature._process_fs_changes();
    const double pass_ms = t.nsecsElapsed() / 1e6;
    feature.file_index()->wait_edits(60000);
    const double written_ms = t.nsecsElapsed() / 1e6;
    t.restart();
    qint64 listed = 0;
    for (const QString& d : dirs)
        listed += QDir(d).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
    std::printf("one watcher pass of 400 folders: %.1f ms on the GUI thread, written by the index's edit writer "
                "%.1f ms after its start; reference, listing them: %.1f ms (%lld entries)\n",
                pass_ms, written_ms, t.nsecsElapsed() / 1e6, listed);
    wait_until([&] { return !feature._filter_in_flight(); }, 60000);

    // Stalls while a build of a second root and a verification write.
    make_files(big, 400, 250, "bulk"); // 100,000 files, same partition
    {
        auto* build = new FileBuildThread(feature.file_index(), {big}, {}, {}, true, true);
        start_thread(build);
        feature._get_verify_worker()->submit(feature.file_index(), {tree}, {}, {}, true);
        StallMeter meter;
        meter.start();
        int passes = 0;
        QElapsedTimer window;
        window.start();
        while (build->isRunning() && window.elapsed() < 60000) {
            for (int i = 0; i < 20; ++i)
                feature._on_fs_dir_changed(dirs[(passes * 20 + i) % dirs.size()]);
            feature.widgets().fs_refresh_timer->stop();
            feature._process_fs_changes();
            ++passes;
            wait_until([] { return false; }, 100);
        }
        meter.timer_.stop();
        build->request_cancel();
        build->wait();
        delete build;
        wait_until([&] { return !feature._get_verify_worker()->in_flight() && !feature._filter_in_flight(); }, 60000);
        std::printf("longest GUI stall during %d watcher passes under a build and a verification: %.0f ms\n", passes,
                    meter.worst_ms_);
    }
    feature._cancel_verify(true);
    return 0;
}
