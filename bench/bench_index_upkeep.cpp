// What following a root's changes costs, beside a bare `inotifywait -m -r`
// on the same tree in the same run: real file changes (a new file, a
// removed one, an overwritten one, in turn, across the tree's folders) at
// 10, 1,000 and 5,000 a second. For each rate it prints the CPU of the
// monitor thread and of the watcher process (share of one core), and the
// bytes the monitor thread wrote per change (its write_bytes, and the index
// file with its log). Then the bytes of one lone new file after a quiet
// spell: what it writes in the spell, and its share of folding the log
// back into the file when the monitor ends (a fold-back within the spell
// counts in the first), how long a new file takes to reach the index,
// whether the index still equals the tree, and the index file against a
// fresh build of the same rows.
// Then the same rates of lasting changes spread over a tree of 2,000
// folders (a new file that stays, an original renamed, one removed, each in
// a folder far from the last), as a package upgrade or a branch switch
// makes, and at 10 a second the pages its log took, by table or index; the
// removal of a tree of 20,000 empty folders (how soon after it the index
// caught up); the monitor idle (CPU and wake-ups a second); and an unpack
// of 100,000 new files into new folders: the bytes it wrote until the index
// holds them all, and whether the index equals the tree.
// The bytes written are the monitor thread's write_bytes, which can count
// more than the disk is sent (process_tasks.h). With the indexes in a file
// system of their own (a fourth argument on another disk than the trees),
// the spread table also gives the bytes that disk was sent for each change:
// the log, the fold-back, and the file system's own upkeep of them.
// Usage: bench_index_upkeep [files, default 100000] [folder for the trees]
//        [files of the spread tree, default 200000] [folder for the indexes,
//        default the trees' folder]
#include "Calendar/core/data_paths.h"
#include "Calendar/core/live_threads.h"
#include "search/file_build_thread.h"
#include "search/file_filter_query.h"
#include "search/file_index_store.h"
#include "search/fs_usn_monitor_thread.h"
#include "search/index_paths.h"
#include "search/upkeep_connection.h"

#include "process_tasks.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace brindle;
using brindle::bench::device_of;
using brindle::bench::device_written_bytes;
using brindle::bench::task_cpu_ns;
using brindle::bench::task_wake_ups;
using brindle::bench::task_write_bytes;

namespace {

constexpr int kFolders = 500;
constexpr int kSpreadFolders = 2000;

// The task of this process whose name is `name`.
QString task_named(const QString& name)
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid) + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name.toUtf8())
            return QStringLiteral("/proc/self/task/") + tid;
    }
    return {};
}

void write_file(const QString& path, const QByteArray& data)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
}

bool wait_until(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(2);
    }
    return true;
}

// `inotifywait -m -r -q` on the tree with the monitor's events, its output
// thrown away; started once its watches are in place.
class Watcher {
public:
    explicit Watcher(const QString& tree)
    {
        int err[2];
        if (pipe(err) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        const std::string dir = tree.toStdString();
        std::vector<std::string> args{
            "inotifywait", "-m", "-r", "-e", "create,delete,moved_from,moved_to,close_write,modify", dir};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, "inotifywait", &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(err[1]);
        std::string said;
        char buf[256];
        while (pid_ > 0 && said.find("established") == std::string::npos) {
            const ssize_t n = ::read(err[0], buf, sizeof buf);
            if (n <= 0)
                break;
            said.append(buf, std::size_t(n));
        }
        ::close(err[0]);
    }
    ~Watcher()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool running() const { return pid_ > 0; }
    QString task() const { return QStringLiteral("/proc/%1").arg(pid_); }

private:
    pid_t pid_ = -1;
};

// `count` calls of `one` at `rate` a second, paced from the start; the seconds taken.
double paced(int rate, int count, const std::function<void()>& one)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < count;) {
        const qint64 due = std::min<qint64>(count, clock.nsecsElapsed() * rate / 1000000000LL + 1);
        while (i < due) {
            one();
            ++i;
        }
        if (i < count)
            std::this_thread::sleep_for(std::chrono::microseconds(std::max(100, 1000000 / rate / 2)));
    }
    return clock.nsecsElapsed() / 1e9;
}

// One lane of several making changes in turn, each on steps of its own.
class ChurnLane {
public:
    ChurnLane(QString tree, int files, int lane, int lanes)
        : tree_(std::move(tree)), files_(files), lane_(lane), lanes_(lanes)
    {
    }
    virtual ~ChurnLane() = default;
    ChurnLane(const ChurnLane&) = default;
    ChurnLane& operator=(const ChurnLane&) = delete;

    double run(int rate, int count)
    {
        return paced(rate, count, [this] { one(next_step()); });
    }

protected:
    virtual void one(int step) = 0;
    const QString& tree() const { return tree_; }
    int files() const { return files_; }

private:
    int next_step() { return n_++ * lanes_ + lane_; }

    QString tree_;
    int files_;
    int lane_;
    int lanes_;
    int n_ = 0;
};

// Changes in turn: a new file, the oldest new one removed, an original
// overwritten. One lane of several, each on folders and names of its own.
class Churn : public ChurnLane {
public:
    using ChurnLane::ChurnLane;

    void undo()
    {
        for (const QString& p : made_)
            QFile::remove(p);
        made_.clear();
    }

protected:
    void one(int step) override
    {
        const QString dir = QStringLiteral("%1/d%2").arg(tree()).arg(step % kFolders);
        switch (step % 3) {
        case 0: {
            const QString path = QStringLiteral("%1/churn_%2.tmp").arg(dir).arg(step);
            write_file(path, "c");
            made_.push_back(path);
            break;
        }
        case 1:
            if (!made_.empty()) {
                QFile::remove(made_.front());
                made_.erase(made_.begin());
            }
            break;
        default:
            write_file(QStringLiteral("%1/f%2.txt").arg(dir).arg(step % files()), QByteArray::number(step));
        }
    }

private:
    std::vector<QString> made_;
};

// Lasting changes in turn: a new file that stays, an original renamed, an
// original removed; each in a folder far from the last one's, and no
// original touched twice while the step stays below the tree's files.
class SpreadChurn : public ChurnLane {
public:
    using ChurnLane::ChurnLane;

protected:
    void one(int step) override
    {
        // 7919 is prime and shares no factor with the tree sizes used: the
        // steps visit the originals and the folders in a scattered order.
        const int far = int(qint64(step) * 7919 % files());
        switch (step % 3) {
        case 0:
            write_file(QStringLiteral("%1/d%2/new_%3.txt").arg(tree()).arg(far % kSpreadFolders).arg(step), "n");
            break;
        case 1:
            QFile::rename(original(far), original(far) + QStringLiteral(".moved"));
            break;
        default:
            QFile::remove(original(far));
        }
    }

private:
    QString original(int f) const
    {
        return QStringLiteral("%1/d%2/f%3.txt").arg(tree()).arg(f % kSpreadFolders).arg(f);
    }
};

QStringList index_paths_of(FileIndexStore& store, const QString& root)
{
    QStringList out;
    IndexConn conn = store.read_conn(root);
    SqliteQuery q = conn->query(QStringLiteral("SELECT d.path, f.name FROM files f JOIN dirs d ON f.dir=d.id"));
    while (q.next())
        out.append(q.text(0) + QLatin1Char('/') + q.text(1));
    out.sort();
    return out;
}

QStringList disk_paths_of(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(it.next());
    out.sort();
    return out;
}

qint64 file_size(const QString& path)
{
    return QFileInfo(path).size();
}

void build(FileIndexStore& store, const QString& root)
{
    FileBuildThread b(&store, {root}, {}, {}, true);
    start_thread(&b);
    b.wait();
    store.mark_ready_mem(root, true);
    store.checkpoint_all(true); // as the page does once a root is built
}

// A store in the data folder `data`, with `tree` built; `seconds` the build took.
std::unique_ptr<FileIndexStore> built_store(const QString& tree, const QString& data, double* seconds)
{
    QDir().mkpath(data);
    set_data_dir_override(data);
    auto store = std::make_unique<FileIndexStore>();
    QElapsedTimer clock;
    clock.start();
    build(*store, tree);
    *seconds = clock.elapsed() / 1000.0;
    return store;
}

void make_tree(const QString& tree, int files, int folders)
{
    for (int d = 0; d < folders; ++d)
        QDir().mkpath(QStringLiteral("%1/d%2").arg(tree).arg(d));
    for (int f = 0; f < files; ++f)
        write_file(QStringLiteral("%1/d%2/f%3.txt").arg(tree).arg(f % folders).arg(f), "x");
}

// A monitor following `tree` beside an `inotifywait` on it, both watching.
class Following {
public:
    Following(FileIndexStore& store, const QString& tree)
        : watcher_(tree), monitor_(
                              tree, &store, [tree] { return QStringList{tree}; }, {}, {}, true)
    {
        if (!watcher_.running()) {
            error_ = "inotifywait did not start";
            return;
        }
        monitor_.setObjectName(QStringLiteral("upkeep_monitor"));
        start_thread(&monitor_);
        if (!wait_until([&] { return monitor_.watching(); }, 60000)) {
            error_ = "the monitor did not start watching";
            return;
        }
        task_ = task_named(QStringLiteral("upkeep_monitor"));
        if (task_.isEmpty())
            error_ = "the monitor's thread was not found";
        QThread::msleep(1000);
    }
    // Ends the benchmark when the watcher or the monitor did not start.
    void exit_on_error() const
    {
        if (!error_)
            return;
        std::fprintf(stderr, "%s\n", error_);
        std::exit(1);
    }
    const QString& task() const { return task_; }
    QString watcher_task() const { return watcher_.task(); }
    FsUsnMonitorThread& monitor() { return monitor_; }

private:
    Watcher watcher_;
    FsUsnMonitorThread monitor_;
    QString task_;
    const char* error_ = nullptr;
};

// One thread makes about a thousand changes a second here: more share the rate.
constexpr int kLanes = 8;

template <typename Lane> std::vector<Lane> lanes_of(const QString& tree, int files)
{
    std::vector<Lane> lanes;
    for (int lane = 0; lane < kLanes; ++lane)
        lanes.emplace_back(tree, files, lane, kLanes);
    return lanes;
}

// `count` changes at `rate` a second over the lanes; the seconds taken.
template <typename Lane> double churn(std::vector<Lane>& lanes, int rate, int count)
{
    const int used = rate >= 1000 ? kLanes : 1;
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> threads;
    for (int lane = 0; lane < used; ++lane)
        threads.emplace_back([&, lane] { lanes[std::size_t(lane)].run(rate / used, count / used); });
    for (std::thread& t : threads)
        t.join();
    return clock.nsecsElapsed() / 1e9;
}

struct Rate {
    int rate;
    int seconds;
};
constexpr Rate kRates[] = {{10, 30}, {1000, 10}, {5000, 6}};

// New files made now and then while `busy` holds: how many, and the longest
// one took to reach the index, in ms (1e9 when one never did within 10 s).
struct Probes {
    int made = 0;
    double longest_ms = 0;
};
Probes probe_while(FileIndexStore& store, const QString& tree, const std::function<bool()>& busy)
{
    Probes probes;
    for (; busy(); ++probes.made) {
        const QString name =
            QStringLiteral("probe_%1_%2.txt").arg(QDateTime::currentMSecsSinceEpoch()).arg(probes.made);
        QElapsedTimer found;
        found.start();
        write_file(QStringLiteral("%1/d%2/%3").arg(tree).arg(probes.made * 13 % kSpreadFolders).arg(name), "p");
        const bool seen = wait_until([&] { return store.iter_filter(tree, {name}).next().has_value(); }, 10000);
        probes.longest_ms = std::max(probes.longest_ms, seen ? double(found.elapsed()) : 1e9);
        QThread::msleep(1500);
    }
    return probes;
}

void run_cancelling(const QString& tree, int files, const QString& scratch)
{
    double built_s = 0;
    std::unique_ptr<FileIndexStore> store = built_store(tree, scratch + QStringLiteral("/data"), &built_s);
    const QString db = index_db_path(index_partition(tree));
    std::printf("tree: %d files in %d folders, built in %.1f s, index %.1f MB\n", files, kFolders, built_s,
                file_size(db) / 1e6);

    Following following(*store, tree);
    following.exit_on_error();
    const QString mon_task = following.task();
    std::vector<Churn> lanes = lanes_of<Churn>(tree, files);
    std::printf("%-9s %8s %8s %12s %12s %7s %14s %14s\n", "changes/s", "changes", "made/s", "monitor CPU",
                "watcher CPU", "ratio", "written/change", "index+log/chg");
    for (const Rate& run : kRates) {
        const int count = run.rate * run.seconds;
        const qint64 mon0 = task_cpu_ns(mon_task), watch0 = task_cpu_ns(following.watcher_task()),
                     bytes0 = task_write_bytes(mon_task);
        const qint64 disk0 = file_size(db) + file_size(db + QStringLiteral("-wal"));
        QElapsedTimer wall;
        wall.start();
        const double took = churn(lanes, run.rate, count);
        // The last batch lands within its 0.7 s bound.
        QThread::msleep(1000);
        const double wall_ns = double(wall.nsecsElapsed());
        const double mon = double(task_cpu_ns(mon_task) - mon0) / wall_ns * 100.0;
        const double watch = double(task_cpu_ns(following.watcher_task()) - watch0) / wall_ns * 100.0;
        const double bytes = double(task_write_bytes(mon_task) - bytes0) / count;
        const double disk = double(file_size(db) + file_size(db + QStringLiteral("-wal")) - disk0) / count;
        std::printf("%-9d %8d %8.0f %11.2f%% %11.2f%% %6.1fx %12.0f B %12.0f B\n", run.rate, count, count / took, mon,
                    watch, watch > 0 ? mon / watch : 0.0, bytes, disk);
        std::fflush(stdout);
    }
    for (Churn& lane : lanes)
        lane.undo();
    // Quiet: past the spell after which the monitor tidies up. The churn's
    // log is folded back, as the verifier's checkpoint after a pass does:
    // what the log holds from here on is the lone files' own.
    const auto settled_ms = (unsigned long)(UpkeepConnection::QUIET_SECONDS * 1000) + 1500;
    QThread::msleep(settled_ms);
    store->checkpoint_partition_bg(tree);

    // One new file after a quiet spell: what it costs alone, and how soon it is found.
    std::vector<double> found_ms;
    qint64 lone_bytes = 0;
    for (int i = 0; i < 5; ++i) {
        const qint64 before = task_write_bytes(mon_task);
        const QString name = QStringLiteral("lone_%1.txt").arg(i);
        QElapsedTimer found;
        found.start();
        write_file(QStringLiteral("%1/d%2/%3").arg(tree).arg(i * 7).arg(name), "n");
        const bool seen = wait_until([&] { return store->iter_filter(tree, {name}).next().has_value(); }, 10000);
        found_ms.push_back(seen ? found.elapsed() : 1e9);
        QThread::msleep(settled_ms);
        lone_bytes += task_write_bytes(mon_task) - before;
    }
    // What is left in the log goes back into the file as the monitor ends;
    // nothing else of the process writes meanwhile.
    const qint64 process_before = task_write_bytes(QStringLiteral("/proc/self"));
    following.monitor().cancel();
    following.monitor().wait();
    const qint64 folded = task_write_bytes(QStringLiteral("/proc/self")) - process_before;
    std::sort(found_ms.begin(), found_ms.end());
    std::printf("one lone new file: %.0f B written (%.0f B in its spell, %.0f B folding the log back at the "
                "end); found in the index after %.0f ms median, %.0f ms at most\n",
                double(lone_bytes + folded) / 5, double(lone_bytes) / 5, double(folded) / 5, found_ms[2],
                found_ms.back());

    const QStringList on_disk = disk_paths_of(tree);
    const QStringList indexed = index_paths_of(*store, tree);
    std::printf("index equals the tree: %s (%lld rows, %lld on disk)\n", on_disk == indexed ? "yes" : "NO",
                qint64(indexed.size()), qint64(on_disk.size()));
    store.reset();

    // The same rows built afresh.
    const QString fresh_data = scratch + QStringLiteral("/fresh");
    QDir().mkpath(fresh_data);
    set_data_dir_override(fresh_data);
    qint64 fresh = 0;
    {
        FileIndexStore again;
        build(again, tree);
        fresh = file_size(index_db_path(index_partition(tree)));
    }
    std::printf("index file after the churn %.1f MB, a fresh build of the same rows %.1f MB (%.2fx)\n",
                file_size(db) / 1e6, fresh / 1e6, double(file_size(db)) / double(std::max<qint64>(1, fresh)));
}

// Folds the log back into the file from this thread; the bytes it wrote.
// The store's own connections of this thread let go first, or a snapshot
// they hold would keep the log's pages from the file.
qint64 fold_back(FileIndexStore& store)
{
    const QString self = QStringLiteral("/proc/thread-self");
    const qint64 before = task_write_bytes(self);
    if (store.checkpoint_all(true) != 1)
        std::fprintf(stderr, "the log was not folded back whole\n");
    return task_write_bytes(self) - before;
}

// The pages the log holds, by the table or index each belongs to: what
// the commits since the last fold-back wrote, page by page. Read before
// the log is folded back; a page no table holds (the file's header, a
// pointer map, a freed page) counts as "other".
struct LogPages {
    qint64 frames = 0;
    qint64 commits = 0;
    qint64 distinct = 0;
    std::vector<std::pair<QString, qint64>> by_tree; // most frames first
};
LogPages log_pages(FileIndexStore& store, const QString& root, const QString& db)
{
    LogPages out;
    QFile wal(db + QStringLiteral("-wal"));
    if (!wal.open(QIODevice::ReadOnly))
        return out;
    const QByteArray log = wal.readAll();
    const auto be32 = [&log](qint64 at) {
        const auto* p = reinterpret_cast<const unsigned char*>(log.constData() + at);
        return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
    };
    if (log.size() < 32)
        return out;
    const qint64 page = be32(8);
    QHash<qint64, QString> owner;
    {
        IndexConn conn = store.read_conn(root);
        SqliteQuery q = conn->query(QStringLiteral("SELECT name, pageno FROM dbstat"));
        while (q.next())
            owner.insert(q.integer(1), q.text(0));
    }
    QHash<QString, qint64> frames;
    QSet<qint64> seen;
    for (qint64 at = 32; at + 24 + page <= log.size(); at += 24 + page) {
        const qint64 pageno = be32(at);
        ++out.frames;
        out.commits += be32(at + 4) != 0 ? 1 : 0;
        seen.insert(pageno);
        ++frames[owner.value(pageno, QStringLiteral("other"))];
    }
    out.distinct = seen.size();
    for (auto it = frames.cbegin(); it != frames.cend(); ++it)
        out.by_tree.emplace_back(it.key(), it.value());
    std::sort(out.by_tree.begin(), out.by_tree.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return out;
}

qint64 rows_under(FileIndexStore& store, const QString& root, const QString& folder)
{
    IndexConn conn = store.read_conn(root);
    return conn
        ->scalar(QStringLiteral("SELECT COUNT(*) FROM dirs d CROSS JOIN files f ON f.root_id=d.root_id AND f.dir=d.id "
                                "WHERE d.path=?1 OR substr(d.path,1,length(?1)+1)=?1||'/'"),
                 {folder})
        .value_or(0)
        .toLongLong();
}

void run_spread(const QString& tree, int files, const QString& scratch)
{
    double built_s = 0;
    const QString data = scratch + QStringLiteral("/spread-data");
    std::unique_ptr<FileIndexStore> store = built_store(tree, data, &built_s);
    // The disk's figure holds the index's bytes alone only on a disk the tree is not on.
    const bool own_disk = device_of(data) != device_of(tree) && device_written_bytes(data) >= 0;
    const QString db = index_db_path(index_partition(tree));
    std::printf("\nlasting changes spread over a tree of %d files in %d folders, built in %.1f s, index %.1f MB\n",
                files, kSpreadFolders, built_s, file_size(db) / 1e6);

    Following following(*store, tree);
    following.exit_on_error();
    const QString mon_task = following.task();
    std::vector<SpreadChurn> lanes = lanes_of<SpreadChurn>(tree, files);
    // Written: the monitor thread's bytes, and folding the log it left back
    // into the file afterwards (whoever does it, it is this churn's cost).
    std::printf("%-9s %8s %8s %12s %12s %7s %14s %14s %12s %14s\n", "changes/s", "changes", "made/s", "monitor CPU",
                "watcher CPU", "ratio", "written/change", "of it folding", "new file in", "disk/change");
    for (const Rate& run : kRates) {
        const int count = run.rate * run.seconds;
        const qint64 mon0 = task_cpu_ns(mon_task), watch0 = task_cpu_ns(following.watcher_task()),
                     bytes0 = task_write_bytes(mon_task);
        const qint64 sent0 = own_disk ? device_written_bytes(data) : 0;
        QElapsedTimer wall;
        wall.start();
        std::atomic<bool> busy{true};
        double took = 0;
        std::thread changes([&] {
            took = churn(lanes, run.rate, count);
            busy = false;
        });
        const Probes probes = probe_while(*store, tree, [&] { return busy.load(); });
        changes.join();
        const int made = count + probes.made;
        QThread::msleep(1000);
        const double wall_ns = double(wall.nsecsElapsed());
        const double mon = double(task_cpu_ns(mon_task) - mon0) / wall_ns * 100.0;
        const double watch = double(task_cpu_ns(following.watcher_task()) - watch0) / wall_ns * 100.0;
        const qint64 monitor_bytes = task_write_bytes(mon_task) - bytes0;
        // At the lowest rate the log holds every commit of the run.
        const LogPages pages = run.rate == kRates[0].rate ? log_pages(*store, tree, db) : LogPages{};
        const qint64 folded = fold_back(*store);
        const QByteArray sent = own_disk
            ? QByteArray::number(double(device_written_bytes(data) - sent0) / made, 'f', 0) + " B"
            : QByteArray("-");
        std::printf("%-9d %8d %8.0f %11.2f%% %11.2f%% %6.1fx %12.0f B %12.0f B %9.0f ms %14s\n", run.rate, count,
                    count / took, mon, watch, watch > 0 ? mon / watch : 0.0, double(monitor_bytes + folded) / made,
                    double(folded) / made, probes.longest_ms, sent.constData());
        if (pages.frames > 0) {
            std::printf("  its log: %lld commits, %lld pages (%.1f a commit, %.2f a change), %lld of them distinct "
                        "(%.2f a change); pages a change, by table or index:",
                        pages.commits, pages.frames, double(pages.frames) / double(std::max<qint64>(1, pages.commits)),
                        double(pages.frames) / made, pages.distinct, double(pages.distinct) / made);
            for (const auto& [tree_name, n] : pages.by_tree)
                std::printf(" %s %.2f", qPrintable(tree_name), double(n) / made);
            std::printf("\n");
        }
        std::fflush(stdout);
    }

    // A tree of 20,000 empty folders (200 of 100) made, then removed with
    // `rm -rf`: how long after the removal ends the index holds none of it,
    // and the monitor's CPU meanwhile.
    constexpr int kRemovedOuter = 200, kRemovedInner = 100;
    const QString removed = tree + QStringLiteral("/removed");
    for (int o = 0; o < kRemovedOuter; ++o)
        for (int i = 0; i < kRemovedInner; ++i)
            QDir().mkpath(QStringLiteral("%1/o%2/i%3").arg(removed).arg(o).arg(i));
    const int removed_rows = kRemovedOuter * (kRemovedInner + 1);
    if (!wait_until([&] { return rows_under(*store, tree, removed) == removed_rows; }, 120000))
        std::printf("the %d folders did not all reach the index\n", removed_rows);
    QThread::msleep(1500);
    {
        const qint64 mon0 = task_cpu_ns(mon_task);
        QElapsedTimer removing;
        removing.start();
        std::system(QStringLiteral("rm -rf '%1'").arg(removed).toLocal8Bit().constData());
        const double removed_s = removing.elapsed() / 1000.0;
        const bool gone = wait_until([&] { return rows_under(*store, tree, removed) == 0; }, 120000);
        const double caught_s = removing.elapsed() / 1000.0 - removed_s;
        const double mon = double(task_cpu_ns(mon_task) - mon0) / double(removing.nsecsElapsed()) * 100.0;
        std::printf("rm -rf of %d empty folders: %.2f s, %s %.2f s after its end; monitor %.1f%% of a core "
                    "meanwhile\n",
                    removed_rows, removed_s, gone ? "gone from the index" : "NOT gone from the index", caught_s, mon);
    }

    // Nothing changes: the monitor's CPU and wake-ups (its thread's
    // voluntary context switches) beside the watcher's, once it went quiet.
    QThread::msleep((unsigned long)(UpkeepConnection::QUIET_SECONDS * 1000) + 1500);
    {
        constexpr int kIdleSeconds = 20;
        const qint64 mon0 = task_cpu_ns(mon_task), watch0 = task_cpu_ns(following.watcher_task());
        const qint64 woke0 = task_wake_ups(mon_task);
        QElapsedTimer idle;
        idle.start();
        QThread::sleep(kIdleSeconds);
        const double ns = double(idle.nsecsElapsed());
        std::printf("idle for %d s: monitor %.3f%% of a core, %.2f wake-ups a second; watcher %.3f%%\n", kIdleSeconds,
                    double(task_cpu_ns(mon_task) - mon0) / ns * 100.0,
                    double(task_wake_ups(mon_task) - woke0) / (ns / 1e9),
                    double(task_cpu_ns(following.watcher_task()) - watch0) / ns * 100.0);
        std::fflush(stdout);
    }

    // An unpack: 100,000 new files in 1,000 new folders, as fast as they are made.
    constexpr int kUnpackFolders = 1000, kUnpackFiles = 100000;
    const QString unpack = tree + QStringLiteral("/unpack");
    const qint64 unpack0 = task_write_bytes(mon_task);
    QElapsedTimer unpacking;
    unpacking.start();
    for (int d = 0; d < kUnpackFolders; ++d) {
        const QString dir = QStringLiteral("%1/p%2").arg(unpack).arg(d);
        QDir().mkpath(dir);
        for (int f = 0; f < kUnpackFiles / kUnpackFolders; ++f)
            write_file(QStringLiteral("%1/u%2.c").arg(dir).arg(f), "u");
    }
    const double unpacked_s = unpacking.elapsed() / 1000.0;
    const bool caught_up =
        wait_until([&] { return rows_under(*store, tree, unpack) == kUnpackFiles + kUnpackFolders; }, 120000);
    const double caught_s = unpacking.elapsed() / 1000.0 - unpacked_s;
    QThread::msleep(1000);
    const qint64 unpack_monitor = task_write_bytes(mon_task) - unpack0;
    const qint64 unpack_folded = fold_back(*store);
    std::printf("unpack of %d files in %d folders: made in %.1f s, %s %.2f s after, %.1f MB written (%.1f MB of "
                "it folding the log back)\n",
                kUnpackFiles, kUnpackFolders, unpacked_s, caught_up ? "in the index" : "NOT all in the index", caught_s,
                double(unpack_monitor + unpack_folded) / 1e6, double(unpack_folded) / 1e6);
    following.monitor().cancel();
    following.monitor().wait();

    const QStringList on_disk = disk_paths_of(tree);
    const QStringList indexed = index_paths_of(*store, tree);
    std::printf("index equals the tree: %s (%lld rows, %lld on disk)\n", on_disk == indexed ? "yes" : "NO",
                qint64(indexed.size()), qint64(on_disk.size()));
    store.reset();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? std::max(kFolders, std::atoi(argv[1])) : 100000;
    QTemporaryDir scratch(argc > 2 ? QString::fromLocal8Bit(argv[2]) + QStringLiteral("/upkeep-XXXXXX")
                                   : QDir::tempPath() + QStringLiteral("/upkeep-XXXXXX"));
    // The spread churn touches each original once: the tree holds more than it changes.
    int spread_changes = 0;
    for (const Rate& run : kRates)
        spread_changes += run.rate * run.seconds;
    const int spread_files = std::max(spread_changes + 1, argc > 3 ? std::atoi(argv[3]) : 200000);

    QTemporaryDir index_scratch(argc > 4 ? QString::fromLocal8Bit(argv[4]) + QStringLiteral("/upkeep-index-XXXXXX")
                                         : scratch.filePath(QStringLiteral("indexes")));
    const QString indexes = index_scratch.path();

    const QString tree = scratch.filePath(QStringLiteral("tree"));
    make_tree(tree, files, kFolders);
    run_cancelling(tree, files, indexes);

    const QString spread = scratch.filePath(QStringLiteral("spread"));
    make_tree(spread, spread_files, kSpreadFolders);
    run_spread(spread, spread_files, indexes);
    set_data_dir_override(QString());
    return 0;
}
