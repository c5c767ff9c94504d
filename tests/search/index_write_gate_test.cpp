#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/core/sqlite_write_gate.h"
#include "search/fs_usn_monitor_thread.h"
#include "search/index_failure_text.h"
#include "search/index_verify_thread.h"
#include "search/index_test_support.h"
#include "search/upkeep_row_writer.h"
#include "support/signal_counter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <atomic>
#include <future>
#include <thread>

using namespace brindle;
using brindle::test::IndexFixture;

namespace {

// Each writer below waits this long at most for SQLite's lock: long enough
// for any write of this small index, far shorter than the holds they meet.
constexpr int kShortBusyMs = 50;

class IndexWriteGate : public IndexFixture {
protected:
    QString db_path() const { return FileIndexStore::_db_path(FileIndexStore::_partition(tree_path())); }

    // A writer of the store that waits only a moment for SQLite's lock.
    IndexConn impatient_writer()
    {
        IndexConn conn = store_->write_conn(tree_path());
        conn->execute(QStringLiteral("PRAGMA busy_timeout=%1").arg(kShortBusyMs));
        return conn;
    }

    void build_root()
    {
        brindle::test::build_by_listing(*store_, tree_path());
        store_->mark_ready_mem(tree_path(), true);
    }
};

// The text a write's failure is told with, or empty when it went in.
QString write_outcome(SqliteConnection& conn, const QString& sql)
{
    try {
        conn.execute(sql);
        conn.commit();
        return {};
    } catch (const SqliteError&) {
        conn.rollback();
        return index_failure_cause(std::current_exception());
    }
}

// The program's writers of one index file take turns: one that meets
// another's long write waits for it, however short its own lock wait, and
// one of the window's is handed to the edit writer without waiting. A lock held by
// another process is still told as the file being in use.
TEST_F(IndexWriteGate, TheProgramsWritersWaitForEachOtherAndAnotherProcessesLockIsTold)
{
    write_file(QStringLiteral("a.txt"));
    build_root();
    IndexConn second = impatient_writer();
    std::promise<void> holding;
    std::atomic<bool> released{false};
    std::thread holder([&] {
        IndexConn first = store_->write_conn(tree_path());
        first->execute(QStringLiteral("BEGIN IMMEDIATE"));
        first->execute(QStringLiteral("UPDATE roots SET updated=1"));
        holding.set_value();
        QThread::msleep(20 * kShortBusyMs);
        released = true;
        first->commit();
    });
    holding.get_future().wait();
    // The window's edit is handed over at once; its writer waits its turn.
    std::atomic<bool> refreshed{false};
    store_->post_dir_refresh(tree_path(), tree_path(),
                             [&](const FileIndexStore::EditOutcome& outcome) { refreshed = !outcome.failure; });
    EXPECT_FALSE(released.load()) << "the window's edit waited for the other writer";
    EXPECT_EQ(write_outcome(*second, QStringLiteral("UPDATE roots SET updated=2")), QString());
    EXPECT_TRUE(released.load());
    holder.join();
    ASSERT_TRUE(store_->wait_edits(30000));
    EXPECT_TRUE(refreshed.load());

    auto other_process = SqliteConnection::open(db_path());
    other_process->execute(QStringLiteral("BEGIN IMMEDIATE"));
    other_process->execute(QStringLiteral("UPDATE roots SET updated=3"));
    EXPECT_TRUE(write_outcome(*second, QStringLiteral("UPDATE roots SET updated=4"))
                    .contains(QStringLiteral("索引文件正被占用")));
    other_process->rollback();
}

// A folder moved into a root is walked in many short writes: another writer
// of the index that comes meanwhile goes in between two of its folders,
// instead of waiting for the whole walk.
TEST_F(IndexWriteGate, AWalkOfAMovedInFolderLetsAnotherWriterInBetweenItsFolders)
{
    build_root();
    constexpr int kFolders = 300;
    for (int i = 0; i < kFolders; ++i)
        write_file(QStringLiteral("moved/d%1/f.txt").arg(i));
    IndexConn other = impatient_writer();
    const std::shared_ptr<SqliteWriteGate> gate = SqliteWriteGate::for_file(db_path());
    QString other_outcome = QStringLiteral("not run");
    std::unique_ptr<GuardedThread> writer;
    // As the walk begins (the moved folder's own row is written first), the
    // other writer asks for its turn.
    UpkeepRowWriter::set_before_write_hook([&] {
        if (writer)
            return;
        writer.reset(GuardedThread::create([&] {
            other_outcome = write_outcome(
                *other, QStringLiteral("UPDATE roots SET updated=(SELECT COUNT(*) FROM files WHERE name='f.txt')"));
        }));
        start_thread(writer.get());
        while (!gate->others_waiting() && !writer->isFinished())
            QThread::msleep(1);
    });
    FsUsnMonitorThread mon(
        tree_path(), store_.get(), [this] { return QStringList{tree_path()}; }, {}, {}, true);
    UsnChangeBatch batch{{QStringLiteral("rescan"), tree_path(QStringLiteral("moved")), std::nullopt, true, 0, 0.0}};
    const QSet<QString> failed = mon._write_batch(batch);
    UpkeepRowWriter::set_before_write_hook({});
    ASSERT_TRUE(writer);
    writer->wait();
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_EQ(other_outcome, QString());
    IndexConn read = store_->read_conn(tree_path());
    EXPECT_EQ(read->scalar(QStringLiteral("SELECT COUNT(*) FROM files WHERE name='f.txt'"))->toLongLong(), kFolders);
    EXPECT_LT(read->scalar(QStringLiteral("SELECT updated FROM roots"))->toLongLong(), kFolders)
        << "the other writer waited for the whole walk";
}

// A verification that waits for its turn at the index behind another writer
// ends as soon as it is stopped, and tells no refusal.
TEST_F(IndexWriteGate, AVerificationStoppedWhileWaitingForItsTurnEndsAtOnce)
{
    write_file(QStringLiteral("a.txt"));
    build_root();
    write_file(QStringLiteral("b.txt")); // the verification has a row to write
    std::promise<void> holding;
    std::promise<void> release;
    std::thread holder([&] {
        IndexConn first = store_->write_conn(tree_path());
        first->execute(QStringLiteral("BEGIN IMMEDIATE"));
        first->execute(QStringLiteral("UPDATE roots SET updated=1"));
        holding.set_value();
        release.get_future().wait();
        first->commit();
    });
    holding.get_future().wait();
    const std::shared_ptr<SqliteWriteGate> gate = SqliteWriteGate::for_file(db_path());
    IndexVerifyThread verify(store_.get());
    test::SignalCounter refused(&verify, &IndexVerifyThread::write_failed);
    verify.submit(store_.get(), {tree_path()}, {}, {}, true);
    while (!gate->others_waiting())
        QThread::msleep(1);
    verify.stop(2000);
    EXPECT_FALSE(verify.isRunning());
    release.set_value();
    holder.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(refused.count(), 0);
}

// A verification pass ends with a truncating checkpoint, which waits for
// the readers holding the log (a search under way) while it holds the
// writers' turn. A writer that comes meanwhile goes first, and the
// checkpoint, taking its turn again after it, empties the log once the
// reader is done.
TEST_F(IndexWriteGate, TheVerificationsCheckpointLetsAWriterInWhileItWaitsForAReader)
{
    write_file(QStringLiteral("a.txt"));
    build_root();
    write_file(QStringLiteral("b.txt")); // the pass writes a row
    IndexConn reader = store_->read_conn(tree_path());
    reader->execute(QStringLiteral("BEGIN"));
    reader->scalar(QStringLiteral("SELECT COUNT(*) FROM files"));
    IndexConn other = impatient_writer(); // open till the end: its close folds nothing back
    const std::shared_ptr<SqliteWriteGate> gate = SqliteWriteGate::for_file(db_path());
    IndexVerifyThread verify(store_.get());
    std::atomic<bool> finished{false};
    QObject::connect(
        &verify, &IndexVerifyThread::verify_finished, &verify, [&](int, int, int, int) { finished = true; },
        Qt::DirectConnection);
    verify.submit(store_.get(), {tree_path()}, {}, {}, true);
    while (!finished.load() && !test::gate_held_a_while(*gate))
        QThread::msleep(1);
    EXPECT_EQ(write_outcome(*other, QStringLiteral("UPDATE roots SET updated=5")), QString());
    reader->execute(QStringLiteral("COMMIT"));
    ASSERT_TRUE(test::until([&] { return finished.load(); }, 30000));
    EXPECT_EQ(QFileInfo(db_path() + QStringLiteral("-wal")).size(), 0)
        << "the checkpoint gave up while the writer waited for it";
    IndexConn read = store_->read_conn(tree_path());
    EXPECT_EQ(read->scalar(QStringLiteral("SELECT COUNT(*) FROM files WHERE name='b.txt'"))->toLongLong(), 1);
}

} // namespace
