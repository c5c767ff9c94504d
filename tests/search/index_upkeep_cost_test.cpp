// What the index's upkeep costs and keeps safe: every writer's commits in
// a log that is synced before its pages go back into the file, removals
// that cost what they remove, and a change monitor and a filter worker
// that sleep while nothing changes.
#include "Calendar/core/live_threads.h"
#include "search/file_build_thread.h"
#include "search/file_filter_query.h"
#include "search/file_filter_thread.h"
#include "search/fs_usn_monitor_thread.h"
#include "search/index_verify_thread.h"
#include "search/index_test_support.h"
#include "search/inotify_watch_table.h"
#include "search/mount_points_watch.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <functional>
#include <map>
#include <mutex>
#include <poll.h>
#include <sqlite3.h>
#include <vector>

using namespace brindle;
using brindle::test::IndexFixture;
using brindle::test::until;

namespace {

// The synchronous level of every connection the process opens, as its
// PRAGMAs set it, and the level each statement that changes rows of the
// index was made under. Read through SQLite's own authorizer, installed on
// each new connection by an auto extension.
struct WriteLevels {
    std::mutex m;
    std::map<sqlite3*, int> level; // SQLite's default is FULL (2)
    std::vector<int> writes;

    static WriteLevels& get()
    {
        static WriteLevels levels;
        return levels;
    }
    static int parse(const char* value)
    {
        const QByteArray v = QByteArray(value).toUpper();
        if (v == "OFF" || v == "0")
            return 0;
        if (v == "NORMAL" || v == "1")
            return 1;
        return v == "EXTRA" || v == "3" ? 3 : 2;
    }
    static int authorize(void* db, int action, const char* a1, const char* a2, const char* schema, const char*)
    {
        WriteLevels& self = get();
        std::lock_guard l(self.m);
        auto* handle = static_cast<sqlite3*>(db);
        if (action == SQLITE_PRAGMA && a1 && qstricmp(a1, "synchronous") == 0 && a2)
            self.level[handle] = parse(a2);
        const bool changes_rows = action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE;
        if (changes_rows && a1 && schema && qstrcmp(schema, "main") == 0 && !QByteArray(a1).startsWith("sqlite_")) {
            const auto at = self.level.find(handle);
            self.writes.push_back(at == self.level.end() ? 2 : at->second);
        }
        return SQLITE_OK;
    }
    static int on_open(sqlite3* db, const char**, const sqlite3_api_routines*)
    {
        {
            WriteLevels& self = get();
            std::lock_guard l(self.m);
            self.level[db] = 2;
        }
        sqlite3_set_authorizer(db, &WriteLevels::authorize, db);
        return SQLITE_OK;
    }
    // The levels of the writes since the last take.
    std::vector<int> take()
    {
        std::lock_guard l(m);
        return std::exchange(writes, {});
    }
};

void build_ready_root(FileIndexStore& store, const QString& root)
{
    FileBuildThread b(&store, {root}, {}, {}, true);
    start_thread(&b);
    b.wait();
    store.mark_ready_mem(root, true);
}

// A power cut can lose the last commits but must never leave the file half
// written: each writer of the index (the build, the change monitor, the
// removal of records by path) writes with WAL and synchronous=NORMAL, so the
// log is synced before a checkpoint writes its pages back.
TEST_F(IndexFixture, EveryWriterOfTheIndexWritesWithWalAndNormalSync)
{
    using AutoExtension = void (*)();
    const auto extension = reinterpret_cast<AutoExtension>(&WriteLevels::on_open);
    ASSERT_EQ(sqlite3_auto_extension(extension), SQLITE_OK);
    struct Cancel {
        AutoExtension e;
        ~Cancel() { sqlite3_cancel_auto_extension(e); }
    } cancel{extension};
    write_file(QStringLiteral("old.txt"));
    write_file(QStringLiteral("sub/gone.txt"));
    const QString root = tree_path();
    FsUsnMonitorThread monitor(
        root, store_.get(), [root] { return QStringList{root}; }, {}, {}, true);
    const std::vector<std::pair<const char*, std::function<void()>>> writers = {
        {"build", [&] { build_ready_root(*store_, root); }},
        {"change monitor",
         [&] {
             write_file(QStringLiteral("new.txt"));
             UsnChangeBatch batch{
                 {QStringLiteral("add"), tree_path(QStringLiteral("new.txt")), std::nullopt, false, 1, 1.0}};
             EXPECT_TRUE(monitor._write_batch(batch).isEmpty());
         }},
        {"removal by paths",
         [&] { EXPECT_EQ(store_->remove_files_by_paths({tree_path(QStringLiteral("sub/gone.txt"))}), 1); }},
    };
    WriteLevels::get().take();
    for (const auto& [writer, run] : writers) {
        SCOPED_TRACE(writer);
        run();
        const std::vector<int> levels = WriteLevels::get().take();
        ASSERT_FALSE(levels.empty()) << "no write was seen";
        EXPECT_EQ(levels, std::vector<int>(levels.size(), 1));
        IndexConn read = store_->read_conn(root);
        EXPECT_EQ(read->scalar(QStringLiteral("PRAGMA journal_mode"))->toString(), QStringLiteral("wal"));
    }
}

// The virtual machine's steps `run` takes on `conn`, in hundreds.
qint64 steps_of(SqliteConnection& conn, const std::function<void()>& run)
{
    qint64 steps = 0;
    conn.set_progress_handler(100, [&steps] {
        ++steps;
        return false;
    });
    run();
    conn.set_progress_handler(0, {});
    return steps;
}

// Removing a folder reads the rows of what goes, not every folder row of its
// root: the same removal beside 100 and beside 20,000 other folders takes
// about the same steps.
TEST_F(IndexFixture, RemovingAFolderCostsWhatGoesNotEveryFolderOfTheRoot)
{
    IndexConn conn = store_->write_conn(tree_path());
    std::map<int, qint64> steps;
    for (const int others : {100, 20000}) {
        const QString root = tree_path(QStringLiteral("r%1").arg(others));
        const qint64 rid = FileIndexStore::_ensure_root(*conn, root, true);
        std::vector<SqlParams> rows;
        for (int i = 0; i < others; ++i)
            rows.push_back({rid, QStringLiteral("%1/d%2").arg(root).arg(i)});
        // Beside the folder and after it in the order of paths.
        rows.push_back({rid, root + QStringLiteral("/gone")});
        rows.push_back({rid, root + QStringLiteral("/gone/inner")});
        rows.push_back({rid, root + QStringLiteral("/gone-not")});
        conn->executemany(QStringLiteral("INSERT INTO dirs(root_id, path) VALUES(?,?)"), rows);
        conn->commit();
        QStringList removed;
        steps[others] = steps_of(
            *conn, [&] { removed = FileIndexStore::delete_subtree(*conn, rid, root + QStringLiteral("/gone")); });
        conn->commit();
        removed.sort();
        EXPECT_EQ(removed, QStringList({root + QStringLiteral("/gone"), root + QStringLiteral("/gone/inner")}));
        EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM dirs WHERE root_id=?"), {rid})->toLongLong(),
                  others + 1);
    }
    EXPECT_LT(steps[20000], 2 * steps[100] + 20) << steps[100] << " steps beside 100 folders";
}

// Dropping a folder's watches takes it and what lies below it, and nothing
// that merely starts with its name.
TEST_F(IndexFixture, DroppingAFoldersWatchesTakesItsSubtreeAlone)
{
    const QStringList folders{QStringLiteral("a"),   QStringLiteral("a/b"),  QStringLiteral("a/b/c"),
                              QStringLiteral("a-b"), QStringLiteral("a/bc"), QStringLiteral("ab")};
    const struct {
        const char* dropped;
        QStringList kept;
    } cases[] = {
        {"a/b", {QStringLiteral("a"), QStringLiteral("a-b"), QStringLiteral("a/bc"), QStringLiteral("ab")}},
        {"a", {QStringLiteral("a-b"), QStringLiteral("ab")}},
        {"a/b/c/d", folders},
    };
    for (const QString& f : folders)
        make_dir(f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dropped);
        InotifyWatchTable table(std::make_shared<InotifyWatchBudget>(1000));
        for (const QString& f : folders)
            ASSERT_TRUE(table.add(tree_path(f)));
        table.drop_under(tree_path(QString::fromLatin1(c.dropped)));
        QStringList kept;
        for (const QString& f : folders)
            if (table.has(tree_path(f)))
                kept.append(f);
        EXPECT_EQ(kept, c.kept);
    }
}

// Wake-ups of a thread of this process: the times it went to sleep and woke.
qint64 wake_ups_of(const QString& thread_name)
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid) + QStringLiteral("/comm"));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != thread_name.toUtf8())
            continue;
        QFile status(tasks.filePath(tid) + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:"))
                return line.mid(24).trimmed().toLongLong();
    }
    return -1;
}

// Whether the mount table stayed untouched since `watch` was made, even by a
// change undone since: the kernel flags any change to each open file of the
// table, and the flag stays up until a poll takes it.
bool untouched_since(const MountPointsWatch& watch)
{
    pollfd p{watch.fd(), POLLPRI, 0};
    return watch.fd() >= 0 && ::poll(&p, 1, 0) >= 0 && !(p.revents & (POLLPRI | POLLERR));
}

// Waits until a second goes by in which the thread wakes at most `most`
// times: what it was still doing has ended. False when that never comes.
bool settles(const QString& thread_name, qint64 most)
{
    return until(
        [&] {
            const qint64 start = wake_ups_of(thread_name);
            QThread::sleep(1);
            return wake_ups_of(thread_name) - start <= most;
        },
        30000);
}

// With nothing changing the monitor sleeps: no poll on a timer, not even
// for the connection it keeps for a minute after a change, once that
// connection's quiet spell is over. A change still comes in.
TEST_F(IndexFixture, AMonitorSleepsWhileNothingChanges)
{
    write_file(QStringLiteral("old.txt"));
    const QString root = tree_path();
    build_ready_root(*store_, root);
    FsUsnMonitorThread monitor(
        root, store_.get(), [root] { return QStringList{root}; }, {}, {}, true);
    monitor.setObjectName(QStringLiteral("idle_monitor"));
    start_thread(&monitor);
    const auto listed = [&](const QString& name) { return store_->iter_filter(root, {name}).next().has_value(); };
    QElapsedTimer since_probe;
    ASSERT_TRUE(until([&] {
        write_file(QStringLiteral("probe.txt"));
        since_probe.start();
        QThread::msleep(20);
        return monitor.watching() && listed(QStringLiteral("probe.txt"));
    }));
    // The probes written last may still be on their way through the monitor
    // (on a busy machine for a while), and the kept connection gives back
    // its free pages once the last of them is a quiet spell old.
    ASSERT_GE(wake_ups_of(QStringLiteral("idle_monitor")), 0) << "the monitor's thread was not found";
    QThread::msleep(qMax<qint64>(0, qint64(UpkeepConnection::QUIET_SECONDS * 1000) + 1000 - since_probe.elapsed()));
    ASSERT_TRUE(settles(QStringLiteral("idle_monitor"), 0)) << "the monitor never slept a whole second";
    // The monitor wakes, as it must, for each change of the mount table, which
    // other processes (other tests among them) make as they please: the spell
    // counted are seconds in which the table never changed, not even for a
    // mount taken away again before the second's end.
    constexpr int kSeconds = 3;
    qint64 woke = 0;
    int counted = 0;
    for (int second = 0; second < 60 && counted < kSeconds; ++second) {
        const MountPointsWatch mounts;
        const qint64 before = wake_ups_of(QStringLiteral("idle_monitor"));
        QThread::sleep(1);
        const qint64 after = wake_ups_of(QStringLiteral("idle_monitor"));
        if (untouched_since(mounts)) {
            woke += after - before;
            ++counted;
        }
    }
    ASSERT_EQ(counted, kSeconds) << "the mount table never stayed untouched for a second";
    // A 50 ms poll wakes 60 times in these seconds, a look once a second 3 times.
    EXPECT_LE(woke, 1) << woke << " wake-ups in " << kSeconds << " s";
    write_file(QStringLiteral("after.txt"));
    EXPECT_TRUE(until([&] { return listed(QStringLiteral("after.txt")); }));
    monitor.cancel();
    monitor.wait();
}

// Between two jobs the filter worker and the verifier sleep until the next
// one: no poll on a timer. The next job still runs at once.
TEST_F(IndexFixture, TheIndexWorkersSleepBetweenJobs)
{
    write_file(QStringLiteral("match.txt"));
    const QString root = tree_path();
    build_ready_root(*store_, root);
    FileFilterThread filter(store_.get());
    IndexVerifyThread verify(store_.get());
    const auto filter_job = [&] {
        filter.submit(store_.get(), {root}, {QStringLiteral("match")}, std::nullopt, 1, QStringLiteral("filter"));
    };
    const auto verify_job = [&] { verify.submit(store_.get(), {root}, {}, {}, true); };
    struct Case {
        const char* name; // a thread's name holds 15 bytes at most
        QThread* worker;
        std::function<void()> job;
        std::function<bool()> in_flight;
    };
    const Case cases[] = {{"idle_filter", &filter, filter_job, [&] { return filter.in_flight(); }},
                          {"idle_verify", &verify, verify_job, [&] { return verify.in_flight(); }}};
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        c.worker->setObjectName(name);
        SCOPED_TRACE(c.name);
        c.job();
        ASSERT_TRUE(until([&] { return !c.in_flight(); }));
        ASSERT_GE(wake_ups_of(name), 0) << "the worker's thread was not found";
        // The end of its job may still be on its way out.
        ASSERT_TRUE(settles(name, 1)) << "the worker never went quiet";
        constexpr int kSeconds = 2;
        const qint64 before = wake_ups_of(name);
        QThread::sleep(kSeconds);
        const qint64 woke = wake_ups_of(name) - before;
        // A 200 ms poll wakes 10 times in this spell.
        EXPECT_LE(woke, 2) << woke << " wake-ups in " << kSeconds << " s";
        write_file(QStringLiteral("later.txt"));
        c.job();
        EXPECT_TRUE(until([&] { return !c.in_flight(); }));
    }
    EXPECT_TRUE(store_->iter_filter(root, {QStringLiteral("later.txt")}).next().has_value())
        << "the verifier's second job did not run";
}

} // namespace
