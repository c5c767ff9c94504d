// The file-search page on 1,000,000 files made here (BENCH_FILES to change
// the count): event-loop stalls on the GUI thread while the first index
// build runs under the page, split into the thread's own CPU time and its
// wait for a CPU on a loaded machine; a search's start (debounce excluded) to its
// first rows shown, against the filter worker's own first batch; GUI-thread
// time per 100-row batch and per refresh completion against plain
// QTableWidget filling; the table's own sort of 5,000 rows against Qt's
// built-in sortItems; a full repaint of the list with the delegate's cached
// texts against the style's own text drawing. The frame budget is 16 ms.
#include "Calendar/core/data_paths.h"
#include "Calendar/filesearch/edit_opaque_delegate.h"
#include "Calendar/filesearch/file_search_feature.h"
#include "Calendar/filesearch/file_search_constants.h"
#include "Calendar/filesearch/result_table.h"
#include "Calendar/filesearch/search_status_texts.h"
#include "search/file_index_store.h"

#include "event_loop_waits.h"
#include "search_bench_support.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace brindle;
using brindle::bench::idle_for;
using brindle::bench::make_search_tree;
using brindle::bench::SearchBenchPage;
using brindle::bench::thread_cpu_ms;
using brindle::bench::wait_until;

namespace {

// Time the calling thread waited runnable for a CPU (Linux schedstat), ms.
double thread_run_wait_ms()
{
    FILE* f = std::fopen("/proc/thread-self/schedstat", "r");
    if (!f)
        return 0;
    unsigned long long run = 0, wait = 0;
    const int got = std::fscanf(f, "%llu %llu", &run, &wait);
    std::fclose(f);
    return got == 2 ? wait / 1e6 : 0;
}

// Gaps between 1 ms ticks of the GUI thread's event loop, with the CPU time
// the thread spent in each and the time it waited for a CPU while runnable:
// a long gap with little CPU time and a long wait is the loaded machine's
// scheduler, one with as much CPU time is the page's work.
struct StallMeter {
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ns_ = 0;
    double last_cpu_ = 0;
    double last_wait_ = 0;
    double worst_ms_ = 0;
    double worst_ms_cpu_ = 0;  // CPU time within the longest gap
    double worst_ms_wait_ = 0; // runnable, waiting for a CPU, within it
    double worst_cpu_ms_ = 0;  // most CPU time within one gap
    int over_frame_ = 0;
    int cpu_over_frame_ = 0;
    StallMeter()
    {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            const double cpu_now = thread_cpu_ms();
            const double gap = (now - last_ns_) / 1e6;
            const double cpu = cpu_now - last_cpu_;
            const double wait_now = thread_run_wait_ms();
            last_ns_ = now;
            last_cpu_ = cpu_now;
            if (gap > worst_ms_) {
                worst_ms_ = gap;
                worst_ms_cpu_ = cpu;
                worst_ms_wait_ = wait_now - last_wait_;
            }
            last_wait_ = wait_now;
            worst_cpu_ms_ = std::max(worst_cpu_ms_, cpu);
            over_frame_ += gap > 16.0;
            cpu_over_frame_ += cpu > 16.0;
        });
    }
    void start()
    {
        clock_.start();
        last_ns_ = 0;
        last_cpu_ = thread_cpu_ms();
        last_wait_ = thread_run_wait_ms();
        timer_.start();
    }
};

// The GUI thread's event dispatches while probing: the longest in wall
// time and in the thread's CPU time (a gap with little CPU time is the
// loaded machine's scheduler, not the page's work).
class ProbedApplication : public QApplication {
    Q_DISABLE_COPY_MOVE(ProbedApplication)
public:
    using QApplication::QApplication;
    bool probing_ = false;
    double worst_wall_ms_ = 0;
    double worst_cpu_ms_ = 0;
    QString worst_cpu_what_;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (!probing_ || depth_ > 0)
            return QApplication::notify(receiver, event);
        const QString what = QStringLiteral("%1, event type %2")
                                 .arg(QString::fromLatin1(receiver->metaObject()->className()))
                                 .arg(int(event->type()));
        ++depth_;
        QElapsedTimer wall;
        wall.start();
        const double cpu0 = thread_cpu_ms();
        const bool r = QApplication::notify(receiver, event);
        const double cpu = thread_cpu_ms() - cpu0;
        --depth_;
        worst_wall_ms_ = std::max(worst_wall_ms_, wall.nsecsElapsed() / 1e6);
        if (cpu > worst_cpu_ms_) {
            worst_cpu_ms_ = cpu;
            worst_cpu_what_ = what;
        }
        return r;
    }

private:
    int depth_ = 0;
};

FileResultBatch rows_of(int n, int offset = 0)
{
    FileResultBatch rows;
    for (int i = 0; i < n; ++i) {
        const QString name = QStringLiteral("file_%1.txt").arg((offset + i) * 7919 % 100003);
        rows.push_back({name, QStringLiteral("/data/Projects"), qint64(i) * 1013, 1.7e9 + i, false,
                        QStringLiteral("/data/Projects/") + name});
    }
    return rows;
}

template <class F> double mean_ms(int runs, F&& fn)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < runs; ++i)
        fn(i);
    return t.nsecsElapsed() / 1e6 / runs;
}

} // namespace

int main(int argc, char** argv)
{
    ProbedApplication app(argc, argv);
    const int files = qEnvironmentVariableIsSet("BENCH_FILES") ? qEnvironmentVariableIntValue("BENCH_FILES") : 1000000;
    QTemporaryDir tmp;
    const QString tree = tmp.filePath(QStringLiteral("tree"));
    const QString data = tmp.filePath(QStringLiteral("data"));
    QDir().mkpath(data);
    set_data_dir_override(data);
    QElapsedTimer clock;
    clock.start();
    if (!make_search_tree(tree, files, false)) {
        std::fprintf(stderr, "tree creation failed\n");
        return 1;
    }
    std::printf("tree of %d files made in %.1f s\n", files, clock.nsecsElapsed() / 1e9);
    QObject ctx;
    SearchBenchPage bench_page(data, tree);
    FileSearchFeature& feature = bench_page.feature();
    const auto settled = [&] { return bench_page.settled(); };

    // 1. The first build under the page, a keyword typed meanwhile.
    StallMeter stalls;
    stalls.start();
    clock.restart();
    feature.widgets().search_edit->setText(QStringLiteral("report"));
    feature.widgets().search_timer->stop();
    feature.start_file_search();
    double first_rows_ms = -1;
    auto rows_conn =
        QObject::connect(feature.widgets().file_result_table->model(), &QAbstractItemModel::rowsInserted, &ctx, [&] {
            if (first_rows_ms < 0)
                first_rows_ms = clock.nsecsElapsed() / 1e6;
        });
    app.probing_ = true;
    wait_until(settled, 3600 * 1000);
    app.probing_ = false;
    stalls.timer_.stop();
    std::printf("first build with the page open: %.2f s to \"%s\"; first rows after %.0f ms\n",
                clock.nsecsElapsed() / 1e9, qPrintable(feature.widgets().search_status_label->text()), first_rows_ms);
    std::printf(
        "event loop during the build: worst gap %.1f ms (GUI thread on a CPU %.1f ms, waiting for one %.1f ms), "
        "%d gaps over 16 ms; most CPU time in one gap %.1f ms, %d gaps with over 16 ms CPU\n",
        stalls.worst_ms_, stalls.worst_ms_cpu_, stalls.worst_ms_wait_, stalls.over_frame_, stalls.worst_cpu_ms_,
        stalls.cpu_over_frame_);
    std::printf("  longest dispatch %.1f ms; most GUI-thread CPU in one dispatch %.1f ms (%s)\n", app.worst_wall_ms_,
                app.worst_cpu_ms_, qPrintable(app.worst_cpu_what_));

    // 2. Search start (debounce excluded) to the first rows shown.
    for (const QString& kw : {QStringLiteral("invoice_99"), QStringLiteral("budget")}) {
        double best = 1e9;
        for (int run = 0; run < 5; ++run) {
            first_rows_ms = -1;
            feature.widgets().search_edit->setText(kw + QString(run % 2 ? QStringLiteral(" ") : QString()));
            feature.widgets().search_timer->stop();
            clock.restart();
            feature.start_file_search();
            wait_until([&] { return first_rows_ms >= 0 || settled(); }, 60000);
            if (first_rows_ms >= 0)
                best = std::min(best, first_rows_ms);
            wait_until(settled, 60000);
        }
        std::printf("start to first rows, \"%s\": best of 5 %.1f ms (%lld matches)\n", qPrintable(kw), best,
                    static_cast<long long>(feature.snapshot().search_total));
    }
    QObject::disconnect(rows_conn);

    // 3. GUI-thread time per 100-row batch, frozen as in a pass, against plain
    // filling. The batches come as the worker's do, under the last job's number.
    ResultTable* table = feature.widgets().file_result_table;
    const qint64 job = feature.snapshot().active_filter_seq;
    // An empty batch takes the previous rows away, outside the measured batches.
    const auto clear_rows = [&](int limit) {
        feature.stage({.filter_reset_pending = true, .superseded_filter_seq = 0, .max_display_rows = limit});
        feature._on_filter_batch({}, job);
    };
    clear_rows(5000);
    feature._fs_table_freeze();
    const double batch_ms = mean_ms(50, [&](int i) { feature._on_filter_batch(rows_of(100, i * 100), job); });
    feature._fs_table_thaw();
    QTableWidget plain(0, 4);
    const double plain_ms = mean_ms(50, [&](int i) {
        const FileResultBatch rows = rows_of(100, i * 100);
        const int start = plain.rowCount();
        plain.setRowCount(start + 100);
        for (int r = 0; r < 100; ++r)
            for (int c = 0; c < 4; ++c)
                plain.setItem(start + r, c, new QTableWidgetItem(rows[std::size_t(r)].name));
    });
    std::printf("100-row batch on the GUI thread: %.2f ms (plain QTableWidget filling %.2f ms)\n", batch_ms, plain_ms);

    // 4. A refresh completion over 1,000 rows: the steps of a pass's end
    // (sort, status, selection restore, thaw) through the page's own calls.
    clear_rows(5000);
    feature._on_filter_batch(rows_of(1000), job);
    table->selectRow(10);
    QHeaderView* header = table->horizontalHeader();
    const double refresh_cpu0 = thread_cpu_ms();
    const double refresh_ms = mean_ms(20, [&](int) {
        feature._fs_table_freeze();
        feature._fs_capture_selection();
        table->sortItems(header->sortIndicatorSection(), header->sortIndicatorOrder());
        feature.show_search_status(_refresh_done_text(1000, table->rowCount(), QString()));
        feature._fs_restore_selection();
        feature._fs_table_thaw();
        QCoreApplication::processEvents();
    });
    const double refresh_cpu_ms = (thread_cpu_ms() - refresh_cpu0) / 20;
    std::printf("refresh completion over 1,000 rows, its repaint included: %.2f ms (%.2f ms CPU)\n", refresh_ms,
                refresh_cpu_ms);

    // 5. Sorting 5,000 rows: the table's own sort against Qt's.
    clear_rows(5000);
    feature._on_filter_batch(rows_of(5000), job);
    const double own_ms = mean_ms(10, [&](int i) { table->sortItems(i % 2 ? 0 : 2, Qt::AscendingOrder); });
    QTableWidget qt_table(0, 4);
    qt_table.setRowCount(5000);
    const FileResultBatch rows = rows_of(5000);
    for (int r = 0; r < 5000; ++r) {
        qt_table.setItem(r, 0, new QTableWidgetItem(rows[std::size_t(r)].name));
        auto* size = new QTableWidgetItem;
        size->setData(Qt::DisplayRole, rows[std::size_t(r)].size);
        qt_table.setItem(r, 2, size);
    }
    const double qt_ms = mean_ms(10, [&](int i) { qt_table.sortItems(i % 2 ? 0 : 2, Qt::AscendingOrder); });
    std::printf("sortItems on 5,000 rows: %.2f ms (Qt's built-in sortItems %.2f ms)\n", own_ms, qt_ms);
    // 6. A full repaint of the list, texts from the delegate's cache against
    // the style drawing them, alternated.
    clear_rows(5000);
    feature._on_filter_batch(rows_of(1000), job);
    table->selectRow(3);
    QCoreApplication::processEvents();
    auto* delegate = static_cast<EditOpaqueDelegate*>(table->itemDelegate());
    std::vector<double> cached, styled;
    for (int round = 0; round < 10; ++round)
        for (bool use_cache : {true, false}) {
            delegate->set_cached_text(use_cache);
            (use_cache ? cached : styled).push_back(mean_ms(5, [&](int) { table->viewport()->repaint(); }));
        }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("full repaint of the list: %.2f ms (texts drawn by the style %.2f ms), medians of 10\n", median(cached),
                median(styled));
    return 0;
}
