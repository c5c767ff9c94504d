#include "Calendar/core/sqlite_checkpoint.h"
#include "search/index_test_support.h"
#include "search/lru_cache.h"
#include "Calendar/core/live_threads.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QThread>

using namespace brindle;
using brindle::test::build_by_listing;
using brindle::test::IndexFixture;

TEST(LRUCacheRules, RecencyEvictionAndMisses)
{
    LRUCache<qint64> cache(2);
    EXPECT_FALSE(cache.get(QStringLiteral("missing")).has_value());
    cache.set(QStringLiteral("a"), 1);
    cache.set(QStringLiteral("b"), 2);
    EXPECT_EQ(cache.get(QStringLiteral("a")).value_or(-1), 1); // a is now the most recent
    cache.set(QStringLiteral("c"), 3);                         // evicts b
    EXPECT_FALSE(cache.contains(QStringLiteral("b")));
    cache.set(QStringLiteral("a"), 10); // present: moved, nothing evicted
    EXPECT_TRUE(cache.contains(QStringLiteral("c")));
    EXPECT_EQ(cache.size(), 2);
    cache.set(QStringLiteral("d"), 4); // c is the least recent now
    EXPECT_FALSE(cache.contains(QStringLiteral("c")));
    EXPECT_EQ(cache.get(QStringLiteral("a")).value_or(-1), 10);
}

TEST_F(IndexFixture, CheckpointsAndVacuum)
{
    write_file(QStringLiteral("a.txt"));
    const QString root = tree_path();
    build_by_listing(*store_, root);
    const QString part = FileIndexStore::_partition(root);
    EXPECT_FALSE(store_->ckpt_state(part).has_value()); // never dispatched reads like running
    store_->_mt_conn(part);
    store_->_release_mt_conn(part);
    store_->ckpt_dispatch(part);
    QElapsedTimer t;
    t.start();
    while (!store_->ckpt_state(part).has_value() && t.elapsed() < 10000)
        QThread::yieldCurrentThread();
    EXPECT_EQ(store_->ckpt_state(part), std::optional<bool>(false));
    EXPECT_EQ(QFileInfo(FileIndexStore::_db_path(part) + QStringLiteral("-wal")).size(), 0);
    // A snapshot held by a reader blocks a truncating checkpoint.
    {
        IndexConn reader = store_->read_conn(root);
        reader->execute(QStringLiteral("BEGIN"));
        reader->scalar(QStringLiteral("SELECT COUNT(*) FROM files"));
        IndexConn writer = store_->write_conn(root);
        // A write that changes a value: one that changes nothing leaves no log.
        writer->execute(QStringLiteral("UPDATE roots SET updated=updated+1"));
        writer->commit();
        EXPECT_FALSE(_sqlite_checkpoint_truncate(FileIndexStore::_db_path(part), true, 0.2));
    }
    EXPECT_TRUE(store_->vacuum_partition(root));
    EXPECT_FALSE(store_->_checkpoint_part(QStringLiteral("never_made"))); // no file is made either
    EXPECT_FALSE(QFile::exists(FileIndexStore::_db_path(QStringLiteral("never_made"))));
    // At exit: every database of the folder, GUI connections closed, also
    // one whose name does not spell its partition back.
    const QString other = FileIndexStore::_db_path(QStringLiteral("/mnt/a_b"));
    {
        auto conn = SqliteConnection::open(other);
        conn->scalar(QStringLiteral("PRAGMA journal_mode=WAL"));
        FileIndexStore::leave_log_to_checkpointer(*conn);
        conn->execute(QStringLiteral("CREATE TABLE t(x)"));
        conn->execute(QStringLiteral("INSERT INTO t VALUES(1)"));
        conn->commit();
    }
    ASSERT_GT(QFileInfo(other + QStringLiteral("-wal")).size(), 0);
    store_->_mt_conn(part);
    EXPECT_EQ(store_->checkpoint_all(), 2);
    EXPECT_FALSE(store_->is_held(FileIndexStore::_db_path(part)));
    EXPECT_EQ(QFileInfo(other + QStringLiteral("-wal")).size(), 0);
}

// The exit's checkpoint starts a thread only for a log left to fold back:
// none with no index at all, nor once the logs are gone.
TEST_F(IndexFixture, TheExitCheckpointStartsAThreadOnlyForALogLeft)
{
    QMutex lock;
    QStringList started;
    _set_live_thread_gate_hooks({{}, {}, [&](QThread* t) {
                                     const QMutexLocker guard(&lock);
                                     started.append(t->objectName());
                                 }});
    const auto starts_at_exit = [&] {
        {
            const QMutexLocker guard(&lock);
            started.clear();
        }
        EXPECT_TRUE(store_->checkpoint_all_at_exit(20000));
        const QMutexLocker guard(&lock);
        return started.filter(QStringLiteral("fs_ckpt_end")).size();
    };
    EXPECT_EQ(starts_at_exit(), 0); // no index yet

    write_file(QStringLiteral("a.txt"));
    const QString root = tree_path();
    build_by_listing(*store_, root);
    const QString part = FileIndexStore::_partition(root);
    store_->_mt_conn(part);
    EXPECT_EQ(starts_at_exit(), 0); // the log goes with the GUI thread's last connection
    EXPECT_FALSE(QFileInfo::exists(FileIndexStore::_db_path(part) + QStringLiteral("-wal")));

    // A log a connection left behind is folded back on a thread of its own.
    const QString db = FileIndexStore::_db_path(QStringLiteral("/mnt/a_b"));
    {
        auto conn = SqliteConnection::open(db);
        conn->scalar(QStringLiteral("PRAGMA journal_mode=WAL"));
        FileIndexStore::leave_log_to_checkpointer(*conn);
        conn->execute(QStringLiteral("CREATE TABLE t(x)"));
        conn->commit();
    }
    const QString wal = db + QStringLiteral("-wal");
    ASSERT_TRUE(QFileInfo::exists(wal));
    EXPECT_EQ(starts_at_exit(), 1);
    EXPECT_FALSE(QFileInfo::exists(wal));
    EXPECT_EQ(starts_at_exit(), 0); // folded back and gone
    _set_live_thread_gate_hooks({});
}

TEST_F(IndexFixture, TheStoreEndsWithoutWaitingOutAVacuum)
{
    const QString root = tree_path();
    const QString db = FileIndexStore::_db_path(FileIndexStore::_partition(root));
    {
        IndexConn conn = store_->write_conn(root);
        const qint64 rid = FileIndexStore::_ensure_root(*conn, root);
        conn->execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<150000) "
                                     "INSERT INTO files(dir, name, root_id, size, mtime, kind) "
                                     "SELECT i % 500, 'some-longer-file-name-' || i || '.txt', ?, i, i, 0 FROM n"),
                      {rid});
        conn->commit();
        conn->execute(QStringLiteral("DELETE FROM files WHERE rowid % 2 = 0"));
        conn->commit();
    }
    ASSERT_GT(sqlite_cli(db, QStringLiteral("PRAGMA freelist_count")).toLongLong(), 0);
    // Closing right after the vacuum starts: the vacuum is interrupted
    // instead of compacting the file while the exit waits.
    store_->vacuum_partition_async(root);
    store_.reset();
    _wait_all_live_threads(5000, 10000);
    EXPECT_GT(sqlite_cli(db, QStringLiteral("PRAGMA freelist_count")).toLongLong(), 0);
    EXPECT_EQ(sqlite_cli(db, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    // Uninterrupted, the same vacuum compacts it.
    store_ = std::make_unique<FileIndexStore>();
    EXPECT_TRUE(store_->vacuum_partition(root));
    EXPECT_EQ(sqlite_cli(db, QStringLiteral("PRAGMA freelist_count")), QStringLiteral("0"));
}
