// The page's edits of the index (renames, removals, the folder watcher's
// updates) while other writers hold the file, the rebuild's removal of old
// rows and the compaction after a build.
#include "Calendar/core/live_threads.h"
#include "Calendar/core/sqlite_write_gate.h"
#include "search/index_test_support.h"
#include "search/store_background.h"
#include "support/index_gate_holder.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QScopeGuard>
#include <QThread>
#include <atomic>
#include <future>
#include <thread>

using namespace brindle;
using brindle::test::IndexFixture;
using brindle::test::IndexGateHolder;

namespace {

// Polls `done` up to a generous deadline.
bool soon(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(30000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(1);
    }
    return true;
}

class IndexEdits : public IndexFixture {
protected:
    QString db_path() const { return FileIndexStore::_db_path(FileIndexStore::_partition(tree_path())); }

    void build_root()
    {
        brindle::test::build_by_listing(*store_, tree_path());
        store_->mark_ready_mem(tree_path(), true);
    }

    QStringList indexed_names()
    {
        QStringList out;
        IndexConn conn = store_->read_conn(tree_path());
        SqliteQuery q = conn->query(QStringLiteral("SELECT name FROM files ORDER BY name"));
        while (q.next())
            out << q.text(0);
        return out;
    }

    // The root built with one file, then `count` rows more; its path.
    QString built_with_rows(int count)
    {
        write_file(QStringLiteral("a.txt"));
        build_root();
        append_rows(count);
        return tree_path();
    }

    // Appends `count` rows to the root, as a large build's batches do.
    void append_rows(int count)
    {
        IndexConn conn = store_->write_conn(tree_path());
        const qint64 rid = FileIndexStore::_ensure_root(*conn, tree_path());
        conn->execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<?) "
                                     "INSERT INTO files(dir, name, root_id, size, mtime, kind) "
                                     "SELECT i % 500, 'some-longer-file-name-' || i || '.txt', ?, i, i, 0 FROM n"),
                      {count, rid});
        conn->commit();
    }

    static qint64 pragma(SqliteConnection& conn, const char* name)
    {
        return conn.scalar(QStringLiteral("PRAGMA %1").arg(QLatin1String(name)))->toLongLong();
    }

    bool has_index(const char* name)
    {
        IndexConn conn = store_->read_conn(tree_path());
        return conn
            ->scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='index' AND name=?"),
                     {QString::fromLatin1(name)})
            .has_value();
    }
};

// Each of the page's edits returns at once while another writer holds the
// file, and lands once it lets go: what the index then lists is the disk.
TEST_F(IndexEdits, EachEditReturnsAtOnceBehindAnotherWriterAndLandsAfter)
{
    struct Case {
        const char* name;
        std::function<void()> on_disk; // the user's file operation
        std::function<void(FileIndexStore::EditDone)> post;
        QStringList names; // listed once the edit landed
    };
    const QString root = tree_path();
    const auto path = [this](const char* rel) { return tree_path(QString::fromLatin1(rel)); };
    const std::vector<Case> cases = {
        {"a rename",
         [&] { QFile::rename(path("a.txt"), path("a.pdf")); },
         [&](FileIndexStore::EditDone done) { store_->post_rename(path("a.txt"), path("a.pdf"), std::move(done)); },
         {"a.pdf", "b.txt", "c.txt", "sub"}},
        {"a folder's rename",
         [&] { QDir().rename(path("sub"), path("moved")); },
         [&](FileIndexStore::EditDone done) { store_->post_rename(path("sub"), path("moved"), std::move(done)); },
         {"a.txt", "b.txt", "c.txt", "moved"}},
        {"a removal",
         [&] { QFile::remove(path("a.txt")); },
         [&](FileIndexStore::EditDone done) { store_->post_removal({path("a.txt")}, std::move(done)); },
         {"b.txt", "c.txt", "sub"}},
        {"a folder's refresh",
         [&] { write_file(QStringLiteral("new.txt")); },
         [&](FileIndexStore::EditDone done) { store_->post_dir_refresh(root, root, std::move(done)); },
         {"a.txt", "b.txt", "c.txt", "new.txt", "sub"}},
        {"a file's record",
         [&] { write_file(QStringLiteral("sub/d.txt")); },
         [&](FileIndexStore::EditDone done) { store_->post_file_record(root, path("sub/d.txt"), std::move(done)); },
         {"a.txt", "b.txt", "c.txt", "d.txt", "sub"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(tree_path()).removeRecursively();
        QDir().mkpath(tree_path());
        write_file(QStringLiteral("a.txt"));
        write_file(QStringLiteral("b.txt"));
        write_file(QStringLiteral("sub/c.txt"));
        build_root();
        c.on_disk();
        std::atomic<int> heard{0};
        std::atomic<bool> failed{false};
        {
            IndexGateHolder other(*store_, root);
            c.post([&](const FileIndexStore::EditOutcome& outcome) {
                failed = bool(outcome.failure);
                ++heard;
            });
            EXPECT_TRUE(other.holding()) << "the edit waited for the other writer";
            EXPECT_EQ(heard.load(), 0);
        }
        ASSERT_TRUE(store_->wait_edits(30000));
        EXPECT_EQ(heard.load(), 1);
        EXPECT_FALSE(failed.load());
        QStringList expected;
        for (const QString& n : c.names)
            expected << n;
        EXPECT_EQ(indexed_names(), expected);
    }
}

// An edit writer with nothing to do holds no thread, so nothing of it wakes:
// the thread that ran a run of edits ends after it, and the next edit starts
// another, which runs it.
TEST_F(IndexEdits, AnIdleEditWriterHoldsNoThreadAndTheNextEditStartsOne)
{
    write_file(QStringLiteral("a.txt"));
    write_file(QStringLiteral("b.txt"));
    write_file(QStringLiteral("c.txt"));
    build_root();
    ASSERT_TRUE(soon([&] { return !store_->has_running_threads() && _running_live_threads() == 0; }));
    QMutex lock;
    QStringList started;
    _set_live_thread_gate_hooks({{}, {}, [&](QThread* t) {
                                     const QMutexLocker guard(&lock);
                                     started.append(t->objectName());
                                 }});
    const auto unhook = qScopeGuard([] { _set_live_thread_gate_hooks({}); });
    for (const char* name : {"a.txt", "b.txt"}) {
        SCOPED_TRACE(name);
        const QString path = tree_path(QString::fromLatin1(name));
        QFile::remove(path);
        store_->post_removal({path});
        ASSERT_TRUE(store_->wait_edits(30000));
        EXPECT_TRUE(soon([] { return _running_live_threads() == 0; })) << "a thread stays after the edit";
    }
    const QMutexLocker guard(&lock);
    EXPECT_EQ(started.filter(QStringLiteral("fs_index_edits")).size(), 2) << started.join(u',').toStdString();
    EXPECT_EQ(indexed_names(), QStringList{QStringLiteral("c.txt")});
}

// Clearing the index while a thread of the store's waits for another
// writer's turn (a readiness write) returns at once; the files go once the
// other lets go.
TEST_F(IndexEdits, AClearBehindAnotherWriterReturnsAtOnceAndTheFilesGoAfter)
{
    write_file(QStringLiteral("a.txt"));
    build_root();
    const std::shared_ptr<SqliteWriteGate> gate = SqliteWriteGate::for_file(db_path());
    {
        IndexGateHolder other(*store_, tree_path());
        ASSERT_TRUE(store_->persist_ready_async(tree_path(), 5));
        ASSERT_TRUE(soon([&] { return gate->others_waiting(); }));
        store_->clear();
        EXPECT_TRUE(other.holding()) << "the clear waited for the other writer";
        EXPECT_TRUE(store_->clearing_files());
    }
    EXPECT_TRUE(soon([&] { return !store_->clearing_files() && !store_->has_running_threads(); }));
    EXPECT_FALSE(QFileInfo::exists(db_path()));
}

// A connection the store's threads do not own (a change monitor's kept one)
// is let go of soon after the clear wakes its holder: the clear waits for
// it instead of keeping the file it holds.
TEST_F(IndexEdits, AClearWaitsForAKeptConnectionToLetGoAndTheFilesGo)
{
    write_file(QStringLiteral("a.txt"));
    build_root();
    std::promise<void> holding;
    std::thread keeper([&] {
        IndexConn conn = store_->write_conn(tree_path());
        holding.set_value();
        while (!store_->wants_file_free(FileIndexStore::_partition(tree_path())))
            QThread::msleep(1);
        QThread::msleep(300); // a monitor busy with a batch when woken
    });
    holding.get_future().wait();
    store_->clear();
    keeper.join();
    EXPECT_TRUE(soon([&] { return !store_->clearing_files() && !store_->has_running_threads(); }));
    for (const QString& file : {db_path(), db_path() + QStringLiteral("-wal"), db_path() + QStringLiteral("-shm")})
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
}

// A rename waits its turn with the monitor's changes: whichever of the two
// writes first, the old name made again on disk and the new name are both
// listed, once each.
TEST_F(IndexEdits, ARenameAndTheMonitorsChangeOfTheSameNameEndTrueInEitherOrder)
{
    for (const bool monitor_first : {true, false}) {
        SCOPED_TRACE(monitor_first ? "the monitor first" : "the rename first");
        QDir(tree_path()).removeRecursively();
        QDir().mkpath(tree_path());
        write_file(QStringLiteral("a.txt"));
        build_root();
        ASSERT_TRUE(QFile::rename(tree_path(QStringLiteral("a.txt")), tree_path(QStringLiteral("b.txt"))));
        write_file(QStringLiteral("a.txt")); // made again, as the monitor then reports
        const std::shared_ptr<SqliteWriteGate> gate = SqliteWriteGate::for_file(db_path());
        std::thread monitor;
        const auto monitor_writes = [&] {
            monitor = std::thread([&] {
                store_->update_file_record(tree_path(), {}, QStringLiteral("a.txt"), 1, 1.0, false, tree_path());
            });
            EXPECT_TRUE(soon([&] { return gate->others_waiting(); }));
        };
        {
            IndexGateHolder other(*store_, tree_path());
            if (monitor_first)
                monitor_writes();
            store_->post_rename(tree_path(QStringLiteral("a.txt")), tree_path(QStringLiteral("b.txt")));
            if (!monitor_first) {
                EXPECT_TRUE(soon([&] { return gate->others_waiting(); })) << "the rename asked for no turn";
                monitor_writes();
            }
        }
        monitor.join();
        ASSERT_TRUE(store_->wait_edits(30000));
        EXPECT_EQ(indexed_names(), QStringList({"a.txt", "b.txt"}));
    }
}

// While a build of another root of the file has its indexes dropped, an
// edit lands without making them: that is the build's work at its end, over
// every row, and no writer does it in its stead.
TEST_F(IndexEdits, AnEditDuringABuildLeavesTheIndexesTheBuildDroppedToIt)
{
    write_file(QStringLiteral("kept/a.txt"));
    write_file(QStringLiteral("building/b.txt"));
    const QString kept = tree_path(QStringLiteral("kept"));
    brindle::test::build_by_listing(*store_, kept);
    store_->mark_ready_mem(kept, true);
    IndexConn build = store_->write_conn(tree_path(QStringLiteral("building")));
    FileIndexStore::prepare_root_build(*build, tree_path(QStringLiteral("building")), true, false);
    build.reset();
    ASSERT_FALSE(has_index("ix_files_kind"));
    ASSERT_FALSE(has_index("ux_files"));

    ASSERT_TRUE(QFile::rename(tree_path(QStringLiteral("kept/a.txt")), tree_path(QStringLiteral("kept/a2.txt"))));
    store_->post_rename(tree_path(QStringLiteral("kept/a.txt")), tree_path(QStringLiteral("kept/a2.txt")));
    ASSERT_TRUE(store_->wait_edits(30000));
    EXPECT_EQ(indexed_names(), QStringList({"a2.txt"}));
    EXPECT_FALSE(has_index("ix_files_kind"));
    EXPECT_FALSE(has_index("ux_files"));
}

// A rebuild removes the root's old rows in spans: a writer that comes for
// its turn once the first span went gets in while old rows are still there,
// and a stop of the build is taken before the next span. The next build
// removes what the stop left, also where the root has a new id by then.
TEST_F(IndexEdits, ARebuildsRemovalLetsAWaitingWriterInAndTakesAStopBetweenSpans)
{
    constexpr qint64 kRows = 3 * FileIndexStore::REMOVAL_SPAN;
    const QString root = tree_path();
    qint64 rid = 0;
    const auto fill = [&] {
        IndexConn conn = store_->write_conn(root);
        rid = FileIndexStore::_ensure_root(*conn, root);
        FileIndexStore::_dir_id(*conn, rid, root);
        conn->execute(QStringLiteral("DELETE FROM files"));
        conn->execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<?) "
                                     "INSERT INTO files(dir, name, root_id, size, mtime, kind) "
                                     "SELECT i % 97, 'f' || i, ?, i, i, 0 FROM n"),
                      {kRows, rid});
        conn->commit();
    };
    const auto old_rows = [&](SqliteConnection& conn) {
        return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM files WHERE root_id=?"), {rid})->toLongLong();
    };

    fill();
    const std::shared_ptr<SqliteWriteGate> gate = SqliteWriteGate::for_file(db_path());
    std::atomic<qint64> seen{-1};
    std::thread other;
    {
        IndexConn conn = store_->write_conn(root);
        FileIndexStore::prepare_root_build(*conn, root, true, true, [&] {
            other = std::thread([&] {
                IndexConn mine = store_->write_conn(root);
                mine->execute(QStringLiteral("UPDATE roots SET updated=updated"));
                seen = old_rows(*mine);
                mine->commit();
            });
            EXPECT_TRUE(soon([&] { return gate->others_waiting() || seen.load() >= 0; }));
        });
    }
    other.join();
    EXPECT_GT(seen.load(), 0) << "the other writer waited for the whole removal";
    EXPECT_LT(seen.load(), kRows);

    fill();
    // Another root of the same file, made after it: the rebuilt root's new
    // id is not its old one.
    const QString second = tree_path(QStringLiteral("other"));
    IndexConn conn = store_->write_conn(root);
    FileIndexStore::_dir_id(*conn, FileIndexStore::_ensure_root(*conn, second), second);
    conn->commit();
    std::atomic<bool> stop{false};
    conn->set_progress_handler(STOP_CHECK_STEPS, [&] { return stop.load(); });
    EXPECT_THROW(FileIndexStore::prepare_root_build(*conn, root, true, true, [&] { stop = true; }), SqliteError);
    conn->set_progress_handler(0, {});
    EXPECT_GT(old_rows(*conn), 0) << "the stop waited for the whole removal";

    const qint64 rebuilt = FileIndexStore::prepare_root_build(*conn, root);
    EXPECT_NE(rebuilt, rid);
    EXPECT_EQ(old_rows(*conn), 0) << "the rows the stop left stay for good";
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM dirs WHERE root_id NOT IN (SELECT id FROM roots)"))
                  ->toLongLong(),
              0);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM dirs WHERE root_id=(SELECT id FROM roots WHERE "
                                          "root=?)"),
                           {QVariant(FileIndexStore::_key(second))})
                  ->toLongLong(),
              1)
        << "the other root's rows stay";
}

// The compaction after a build writes nothing on a file that has few free
// pages (a fresh build), and gives them back where many are free.
TEST_F(IndexEdits, TheCompactionAfterABuildRunsOnlyWhereManyPagesAreFree)
{
    const test::SmallFileCompactions small_file;
    const QString root = built_with_rows(30000);
    IndexConn watcher = store_->read_conn(root); // sees every commit of another connection
    const auto watched = [&](const char* name) { return pragma(*watcher, name); };
    const auto compact = [&] {
        store_->vacuum_partition_async(root);
        while (store_->has_running_threads())
            QThread::msleep(5);
    };

    const qint64 fresh = watched("data_version");
    compact();
    EXPECT_EQ(watched("data_version"), fresh) << "a fresh build was compacted";

    {
        IndexConn conn = store_->write_conn(root);
        conn->execute(QStringLiteral("DELETE FROM files WHERE rowid > 1000"));
        conn->commit();
    }
    ASSERT_GE(watched("freelist_count") * FileIndexStore::FREE_SHARE_GIVEN_BACK, watched("page_count"));
    const qint64 thinned = watched("data_version");
    compact();
    EXPECT_NE(watched("data_version"), thinned);
    EXPECT_EQ(watched("freelist_count"), 0);
}

// Free pages are given back only where they are both a share of the file
// and an amount worth a write; a file from before the index gave pages back
// in steps is written again whole only while it is small. A small file with
// many free pages is left as it is.
TEST_F(IndexEdits, TheCompactionRunsOnlyWhereTheFreePagesAreWorthAWrite)
{
    using C = FileIndexStore::Compaction;
    constexpr qint64 kPage = 8192;
    const qint64 floor_pages = FileIndexStore::FREE_BYTES_GIVEN_BACK / kPage;
    const qint64 whole_pages = FileIndexStore::WHOLE_VACUUM_MOST_BYTES / kPage;
    const struct {
        const char* what;
        qint64 pages, free;
        bool incremental;
        C expected;
    } cases[] = {
        {"no free page", 100000, 0, true, C::none},
        {"a large amount, too small a share", 100 * floor_pages, 2 * floor_pages, true, C::none},
        {"a large share, too small an amount", floor_pages, floor_pages / 2, true, C::none},
        {"both, in steps", 4 * floor_pages, 2 * floor_pages, true, C::in_steps},
        {"both, a small file written whole", 4 * floor_pages, 2 * floor_pages, false, C::whole},
        {"both, a large file never written whole", 2 * whole_pages + floor_pages, whole_pages, false, C::none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileIndexStore::compaction_for(c.pages, c.free, kPage, c.incremental), c.expected) << c.what;

    const QString root = built_with_rows(30000);
    {
        IndexConn conn = store_->write_conn(root);
        conn->execute(QStringLiteral("DELETE FROM files WHERE rowid > 1000"));
        conn->commit();
    }
    IndexConn watcher = store_->read_conn(root); // sees every commit of another connection
    const qint64 free = pragma(*watcher, "freelist_count");
    ASSERT_GE(free * FileIndexStore::FREE_SHARE_GIVEN_BACK, pragma(*watcher, "page_count"));
    ASSERT_LT(free * pragma(*watcher, "page_size"), FileIndexStore::FREE_BYTES_GIVEN_BACK);
    const qint64 before = pragma(*watcher, "data_version");
    store_->vacuum_partition_async(root);
    while (store_->has_running_threads())
        QThread::msleep(5);
    EXPECT_EQ(pragma(*watcher, "data_version"), before) << "a small file was compacted";
    EXPECT_EQ(pragma(*watcher, "freelist_count"), free);
}

// A compaction that writes the whole file again (one from before the index
// gave pages back in steps) gives way to a writer that comes while it runs,
// as a build of another root or an edit does: the writer goes in before the
// compaction ends, and the free pages wait for a later one.
TEST_F(IndexEdits, AWholeFileCompactionGivesWayToAWriterThatComes)
{
    const test::SmallFileCompactions small_file;
    const QString root = built_with_rows(160000);
    {
        IndexConn conn = store_->write_conn(root);
        conn->execute(QStringLiteral("PRAGMA auto_vacuum=NONE"));
        conn->execute(QStringLiteral("VACUUM"));
        conn->execute(QStringLiteral("DELETE FROM files WHERE rowid <= 40000"));
        conn->commit();
    }
    IndexConn watcher = store_->read_conn(root);
    const auto watched = [&](const char* name) { return pragma(*watcher, name); };
    ASSERT_EQ(watched("auto_vacuum"), 0);
    ASSERT_GE(watched("freelist_count") * FileIndexStore::FREE_SHARE_GIVEN_BACK, watched("page_count"));
    const qint64 rows = watcher->scalar(QStringLiteral("SELECT COUNT(*) FROM files"))->toLongLong();

    // The compaction holds the file once the gate stays taken for a while.
    const std::shared_ptr<SqliteWriteGate> gate = SqliteWriteGate::for_file(db_path());
    store_->vacuum_partition_async(root);
    bool compacting = false;
    while (!compacting && store_->has_running_threads())
        compacting = test::gate_held_a_while(*gate);
    ASSERT_TRUE(compacting) << "the compaction ended before a writer came";

    qint64 free_seen = -1;
    {
        IndexConn mine = store_->write_conn(root);
        mine->execute(QStringLiteral("UPDATE roots SET updated=updated"));
        free_seen = pragma(*mine, "freelist_count");
        mine->commit();
    }
    EXPECT_GT(free_seen, 0) << "the writer waited for the whole compaction";
    ASSERT_TRUE(soon([&] { return !store_->has_running_threads(); }));
    EXPECT_EQ(watcher->scalar(QStringLiteral("SELECT COUNT(*) FROM files"))->toLongLong(), rows);
}

} // namespace
