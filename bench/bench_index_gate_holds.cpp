// How long each writer of the file index keeps the write gate while another
// writer waits for it, on an index of a million rows: for each kind of
// holder (the thread that let go), the longest such hold and how many there
// were, and the longest wait of the page's edits, posted every 100 ms all
// along. The phases: the first build, a rebuild of the large root, a
// rebuild that leaves half the rows (and so free pages for the compaction
// after it), a verification pass over changed folders while queries read,
// and the change monitor under a churn of a thousand changes a second.
//
//   bench_index_gate_holds [TREE]   (TREE: a folder kept between runs)
#include "Calendar/core/data_paths.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/core/sqlite_write_gate.h"
#include "search/file_build_thread.h"
#include "search/file_index_store.h"
#include "search/fs_usn_monitor_thread.h"
#include "search/index_verify_thread.h"

#include "search_bench_support.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>

using namespace brindle;

namespace {

constexpr int kBigFiles = 1000000;
constexpr int kSideFiles = 2000;
constexpr int kEditEveryMs = 100;

struct HoldFigures {
    double longest_ms = 0;
    qint64 holds = 0;
};

// The build's finishing step under way, or none while its rows go in.
std::atomic<const char*> finishing_step{nullptr};

// The holds of the phase running now, by kind of holder.
class HoldRecord {
public:
    HoldRecord()
    {
        FileIndexStore::set_finishing_step_hook([](const char* step) { finishing_step = step; });
        SqliteWriteGate::set_waited_hold_observer([this](SqliteWriteGate::Clock::duration held) {
            const double ms = std::chrono::duration<double, std::milli>(held).count();
            const std::string kind = holder_kind();
            std::lock_guard guard(mutex_);
            HoldFigures& f = figures_[kind];
            f.longest_ms = std::max(f.longest_ms, ms);
            ++f.holds;
        });
    }
    ~HoldRecord()
    {
        SqliteWriteGate::set_waited_hold_observer({});
        FileIndexStore::set_finishing_step_hook({});
    }
    HoldRecord(const HoldRecord&) = delete;
    HoldRecord& operator=(const HoldRecord&) = delete;

    std::map<std::string, HoldFigures> take()
    {
        std::lock_guard guard(mutex_);
        return std::exchange(figures_, {});
    }

private:
    // The thread's name without its partition, or its class.
    static std::string holder_kind()
    {
        QThread* t = QThread::currentThread();
        QString name = t->objectName();
        if (name.isEmpty())
            name = QString::fromLatin1(t->metaObject()->className()).remove(QStringLiteral("brindle::"));
        if (name.startsWith(QLatin1String("fs_")) && name != QLatin1String("fs_index_edits"))
            name = name.left(name.lastIndexOf(QLatin1Char('_')));
        if (name == QLatin1String("FileBuildThread")) {
            const char* step = finishing_step.load();
            name += step
                ? QStringLiteral(" ") + QString::fromLatin1(step).remove(QStringLiteral("finalize_root_build."))
                : QStringLiteral(" rows");
        }
        return name.toStdString();
    }

    std::mutex mutex_;
    std::map<std::string, HoldFigures> figures_;
};

// Posts a record of one of the side root's files every 100 ms until `done`,
// and keeps the longest time from a post to its end.
double edits_until(FileIndexStore& store, const QString& side, const std::function<bool()>& done)
{
    std::atomic<double> longest{0};
    std::atomic<int> open{0};
    int n = 0;
    while (!done()) {
        const QString path =
            QStringLiteral("%1/Projects 0/Client-0/2010/report_%2.docx").arg(side).arg(8 * (n++ % 200));
        auto since = std::make_shared<QElapsedTimer>();
        since->start();
        ++open;
        store.post_file_record(side, path, [since, &longest, &open](const FileIndexStore::EditOutcome&) {
            const double ms = since->nsecsElapsed() / 1e6;
            double was = longest.load();
            while (ms > was && !longest.compare_exchange_weak(was, ms)) { }
            --open;
        });
        QThread::msleep(kEditEveryMs);
    }
    store.wait_edits(600000);
    return longest.load();
}

void report(const char* phase, double seconds, double edit_ms, const std::map<std::string, HoldFigures>& figures)
{
    std::printf("%s (%.1f s): the edits' longest wait %.0f ms\n", phase, seconds, edit_ms);
    for (const auto& [kind, f] : figures)
        std::printf("  %-32s longest hold while another waited %8.1f ms (%lld such holds)\n", kind.c_str(),
                    f.longest_ms, static_cast<long long>(f.holds));
    std::fflush(stdout);
}

bool store_settled(FileIndexStore& store)
{
    return !store.has_running_threads();
}

// A build of `roots` with edits all along, and on after it while the
// store's own work (its compaction) runs.
void build_phase(const char* phase, FileIndexStore& store, HoldRecord& holds, const QString& side,
                 const QStringList& roots, const QStringList& excluded, bool rebuild)
{
    holds.take();
    QElapsedTimer clock;
    clock.start();
    finishing_step = nullptr;
    FileBuildThread build(&store, roots, excluded, {}, true, rebuild);
    std::atomic<double> finished_s{-1};
    QObject::connect(
        &build, &FileBuildThread::root_finished, &build,
        [&](const QString&, qint64, double) { finished_s = clock.nsecsElapsed() / 1e9; }, Qt::DirectConnection);
    start_thread(&build);
    const double edit_ms = edits_until(store, side, [&] { return build.isFinished() && store_settled(store); });
    for (const QString& root : roots)
        store.mark_ready_mem(root, true);
    std::printf("the build announced its root after %.1f s\n", finished_s.load());
    report(phase, clock.nsecsElapsed() / 1e9, edit_ms, holds.take());
}

// A file more in every folder of the large tree, so that each folder's
// signature differs from the one its parent holds.
void change_folders(const QString& big, const QString& tag)
{
    const auto add = [&tag](const QString& dir) {
        QFile f(QStringLiteral("%1/%2.txt").arg(dir, tag));
        f.open(QIODevice::WriteOnly);
    };
    add(big);
    for (int a = 0; a < 10; ++a) {
        add(QStringLiteral("%1/Projects %2").arg(big).arg(a));
        for (int b = 0; b < 10; ++b) {
            add(QStringLiteral("%1/Projects %2/Client-%3").arg(big).arg(a).arg(b));
            for (int c = 0; c < 10; ++c)
                add(QStringLiteral("%1/Projects %2/Client-%3/%4").arg(big).arg(a).arg(b).arg(2010 + c));
        }
    }
}

void verify_phase(FileIndexStore& store, HoldRecord& holds, const QString& side, const QString& big)
{
    change_folders(big, QStringLiteral("verify_%1").arg(QDateTime::currentMSecsSinceEpoch()));
    holds.take();
    QElapsedTimer clock;
    clock.start();
    IndexVerifyThread verify(&store);
    std::atomic<bool> finished{false};
    std::atomic<int> added{0}, scanned{0};
    QObject::connect(
        &verify, &IndexVerifyThread::verify_finished, &verify,
        [&](int a, int, int, int s) {
            added = a;
            scanned = s;
            finished = true;
        },
        Qt::DirectConnection);
    // Queries read all along, each for a second: their snapshots hold the log.
    std::atomic<bool> reading{true};
    std::thread reader([&] {
        while (reading.load()) {
            try {
                IndexConn conn = store.read_conn(big);
                conn->execute(QStringLiteral("BEGIN"));
                conn->scalar(QStringLiteral("SELECT count(*) FROM roots"));
                QThread::msleep(1000);
                conn->execute(QStringLiteral("COMMIT"));
            } catch (const std::exception&) {
                QThread::msleep(100);
            }
        }
    });
    verify.submit(&store, {big}, {}, {}, true);
    const double edit_ms = edits_until(store, side, [&] { return finished.load() || verify.isFinished(); });
    reading = false;
    reader.join();
    verify.stop();
    std::printf("verification: %d folders looked at, %d rows added\n", scanned.load(), added.load());
    report("verification pass over 1,111 changed folders, queries reading", clock.nsecsElapsed() / 1e9, edit_ms,
           holds.take());
}

void monitor_phase(FileIndexStore& store, HoldRecord& holds, const QString& side, const QString& big)
{
    FsUsnMonitorThread monitor(
        big, &store, [big] { return QStringList{big}; }, {}, {}, true);
    start_thread(&monitor);
    const QDeadlineTimer ready(600000);
    while (!monitor.watching() && !ready.hasExpired())
        QThread::msleep(50);
    holds.take();
    QElapsedTimer clock;
    clock.start();
    // A thousand changes a second for 20 s, in folders spread over the tree.
    std::atomic<bool> churning{true};
    std::thread churn([&] {
        QElapsedTimer t;
        t.start();
        for (int step = 0; t.elapsed() < 20000; ++step) {
            const QString dir = QStringLiteral("%1/Projects %2/Client-%3/%4")
                                    .arg(big)
                                    .arg(step % 10)
                                    .arg(step / 10 % 10)
                                    .arg(2010 + step / 100 % 10);
            const QString path = QStringLiteral("%1/churn_%2.tmp").arg(dir).arg(step / 3);
            if (step % 3 == 2)
                QFile::remove(path);
            else {
                QFile f(path);
                f.open(QIODevice::WriteOnly | QIODevice::Append);
                f.write("c");
            }
            if (step % 10 == 9)
                QThread::msleep(10);
        }
        churning = false;
    });
    const double edit_ms = edits_until(store, side, [&] { return !churning.load(); });
    churn.join();
    monitor.cancel();
    monitor.wait();
    report("change monitor under churn (20 s)", clock.nsecsElapsed() / 1e9, edit_ms, holds.take());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString trees = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.filePath(QStringLiteral("trees"));
    const QString big = trees + QStringLiteral("/big");
    const QString side = trees + QStringLiteral("/side");
    QElapsedTimer clock;
    clock.start();
    if (!QFileInfo::exists(big + QStringLiteral("/Projects 9")) && !bench::make_search_tree(big, kBigFiles, true)) {
        std::fprintf(stderr, "tree creation failed\n");
        return 1;
    }
    if (!QFileInfo::exists(side) && !bench::make_search_tree(side, kSideFiles, false)) {
        std::fprintf(stderr, "tree creation failed\n");
        return 1;
    }
    std::printf("trees ready in %.1f s\n", clock.nsecsElapsed() / 1e9);
    const QString data = tmp.filePath(QStringLiteral("data"));
    QDir().mkpath(data);
    set_data_dir_override(data);
    HoldRecord holds;
    {
        FileIndexStore store;
        FileBuildThread first(&store, {side}, {}, {}, true);
        start_thread(&first);
        first.wait();
        store.mark_ready_mem(side, true);
        build_phase("first build of the 1,000,000-file root", store, holds, side, {big}, {}, false);
        build_phase("rebuild of the 1,000,000-file root", store, holds, side, {big}, {}, true);
        // Half the tree left out: half the rows go, and their pages are free.
        QStringList half;
        for (int a = 0; a < 5; ++a)
            half.append(QStringLiteral("%1/Projects %2").arg(big).arg(a));
        build_phase("rebuild to half the rows, then the compaction", store, holds, side, {big}, half, true);
        build_phase("rebuild to all the rows again", store, holds, side, {big}, {}, true);
        verify_phase(store, holds, side, big);
        monitor_phase(store, holds, side, big);
        store.checkpoint_all_at_exit(60000);
    }
    qint64 bytes = 0;
    for (const QFileInfo& f : QDir(file_index_dir()).entryInfoList(QDir::Files))
        bytes += f.size();
    std::printf("index files at the end: %.1f MiB\n", bytes / 1048576.0);
    return 0;
}
