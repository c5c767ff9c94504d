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
// Usage: bench_index_upkeep [files, default 100000] [folder for the tree]
#include "Calendar/core/data_paths.h"
#include "Calendar/core/live_threads.h"
#include "search/file_build_thread.h"
#include "search/file_filter_query.h"
#include "search/file_index_store.h"
#include "search/fs_usn_monitor_thread.h"
#include "search/index_paths.h"
#include "search/upkeep_connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace brindle;

namespace {

constexpr int kFolders = 500;

// Nanoseconds on a CPU of a task (/proc/.../schedstat, else utime+stime).
qint64 cpu_ns(const QString& task)
{
    QFile sched(task + QStringLiteral("/schedstat"));
    if (sched.open(QIODevice::ReadOnly))
        return sched.readAll().split(' ').value(0).toLongLong();
    QFile stat(task + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toLongLong() + fields.value(12).toLongLong()) * (1000000000LL / sysconf(_SC_CLK_TCK));
}

qint64 write_bytes(const QString& task)
{
    QFile io(task + QStringLiteral("/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("write_bytes:"))
            return line.mid(12).trimmed().toLongLong();
    return 0;
}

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

// Changes in turn: a new file, the oldest new one removed, an original
// overwritten. One lane of several, each on folders and names of its own.
class Churn {
public:
    Churn(QString tree, int files, int lane, int lanes)
        : tree_(std::move(tree)), files_(files), lane_(lane), lanes_(lanes)
    {
    }

    void one()
    {
        const int step = n_++ * lanes_ + lane_;
        const QString dir = QStringLiteral("%1/d%2").arg(tree_).arg(step % kFolders);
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
            write_file(QStringLiteral("%1/f%2.txt").arg(dir).arg(step % files_), QByteArray::number(step));
        }
    }
    // `count` changes at `rate` a second, paced from the start; the seconds taken.
    double run(int rate, int count)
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
    void undo()
    {
        for (const QString& p : made_)
            QFile::remove(p);
        made_.clear();
    }

private:
    QString tree_;
    int files_;
    int lane_;
    int lanes_;
    int n_ = 0;
    std::vector<QString> made_;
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? std::max(kFolders, std::atoi(argv[1])) : 100000;
    QTemporaryDir scratch(argc > 2 ? QString::fromLocal8Bit(argv[2]) + QStringLiteral("/upkeep-XXXXXX")
                                   : QDir::tempPath() + QStringLiteral("/upkeep-XXXXXX"));
    const QString tree = scratch.filePath(QStringLiteral("tree"));
    const QString data = scratch.filePath(QStringLiteral("data"));
    for (int d = 0; d < kFolders; ++d)
        QDir().mkpath(QStringLiteral("%1/d%2").arg(tree).arg(d));
    for (int f = 0; f < files; ++f)
        write_file(QStringLiteral("%1/d%2/f%3.txt").arg(tree).arg(f % kFolders).arg(f), "x");
    QDir().mkpath(data);
    set_data_dir_override(data);

    auto store = std::make_unique<FileIndexStore>();
    QElapsedTimer clock;
    clock.start();
    build(*store, tree);
    const QString db = index_db_path(index_partition(tree));
    std::printf("tree: %d files in %d folders, built in %.1f s, index %.1f MB\n", files, kFolders,
                clock.elapsed() / 1000.0, file_size(db) / 1e6);

    Watcher watcher(tree);
    if (!watcher.running()) {
        std::fprintf(stderr, "inotifywait did not start\n");
        return 1;
    }
    FsUsnMonitorThread monitor(
        tree, store.get(), [tree] { return QStringList{tree}; }, {}, {}, true);
    monitor.setObjectName(QStringLiteral("upkeep_monitor"));
    start_thread(&monitor);
    if (!wait_until([&] { return monitor.watching(); }, 60000)) {
        std::fprintf(stderr, "the monitor did not start watching\n");
        return 1;
    }
    const QString mon_task = task_named(QStringLiteral("upkeep_monitor"));
    if (mon_task.isEmpty()) {
        std::fprintf(stderr, "the monitor's thread was not found\n");
        return 1;
    }
    QThread::msleep(1000);

    // One thread makes about a thousand changes a second here: more share the rate.
    constexpr int kLanes = 8;
    std::vector<Churn> lanes;
    for (int lane = 0; lane < kLanes; ++lane)
        lanes.emplace_back(tree, files, lane, kLanes);
    const auto churn = [&](int rate, int count) {
        const int used = rate >= 1000 ? kLanes : 1;
        QElapsedTimer clock;
        clock.start();
        std::vector<std::thread> threads;
        for (int lane = 0; lane < used; ++lane)
            threads.emplace_back([&, lane] { lanes[std::size_t(lane)].run(rate / used, count / used); });
        for (std::thread& t : threads)
            t.join();
        return clock.nsecsElapsed() / 1e9;
    };
    std::printf("%-9s %8s %8s %12s %12s %7s %14s %14s\n", "changes/s", "changes", "made/s", "monitor CPU",
                "watcher CPU", "ratio", "written/change", "index+log/chg");
    const struct {
        int rate;
        int seconds;
    } runs[] = {{10, 30}, {1000, 10}, {5000, 6}};
    for (const auto& run : runs) {
        const int count = run.rate * run.seconds;
        const qint64 mon0 = cpu_ns(mon_task), watch0 = cpu_ns(watcher.task()), bytes0 = write_bytes(mon_task);
        const qint64 disk0 = file_size(db) + file_size(db + QStringLiteral("-wal"));
        QElapsedTimer wall;
        wall.start();
        const double took = churn(run.rate, count);
        // The last batch lands within its 0.7 s bound.
        QThread::msleep(1000);
        const double wall_ns = double(wall.nsecsElapsed());
        const double mon = double(cpu_ns(mon_task) - mon0) / wall_ns * 100.0;
        const double watch = double(cpu_ns(watcher.task()) - watch0) / wall_ns * 100.0;
        const double bytes = double(write_bytes(mon_task) - bytes0) / count;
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
        const qint64 before = write_bytes(mon_task);
        const QString name = QStringLiteral("lone_%1.txt").arg(i);
        QElapsedTimer found;
        found.start();
        write_file(QStringLiteral("%1/d%2/%3").arg(tree).arg(i * 7).arg(name), "n");
        const bool seen = wait_until([&] { return store->iter_filter(tree, {name}).next().has_value(); }, 10000);
        found_ms.push_back(seen ? found.elapsed() : 1e9);
        QThread::msleep(settled_ms);
        lone_bytes += write_bytes(mon_task) - before;
    }
    // What is left in the log goes back into the file as the monitor ends;
    // nothing else of the process writes meanwhile.
    const qint64 process_before = write_bytes(QStringLiteral("/proc/self"));
    monitor.cancel();
    monitor.wait();
    const qint64 folded = write_bytes(QStringLiteral("/proc/self")) - process_before;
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
    const QString fresh_data = scratch.filePath(QStringLiteral("fresh"));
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
    set_data_dir_override(QString());
    return 0;
}
