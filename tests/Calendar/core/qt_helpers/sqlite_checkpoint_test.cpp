#include "Calendar/core/sqlite_checkpoint.h"
#include "Calendar/core/sqlite_connection.h"
#include "Calendar/core/sqlite_write_gate.h"
#include "support/full_disk.h"
#include "support/temp_data_dir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace brindle;

namespace {

// One connection of the test's own, closed at scope end.
class Connection {
public:
    explicit Connection(const QString& path)
    {
        sqlite_library_setup();
        if (sqlite3_open(QFile::encodeName(path).constData(), &db_) != SQLITE_OK)
            ADD_FAILURE() << "open failed";
    }
    ~Connection() { sqlite3_close_v2(db_); }
    sqlite3* handle() const { return db_; }
    void exec(const char* sql)
    {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << (err ? err : "");
            sqlite3_free(err);
        }
    }

private:
    sqlite3* db_ = nullptr;
};

class SqliteCheckpoint : public ::testing::Test {
protected:
    QTemporaryDir dir_;
    QString db_ = dir_.filePath(QStringLiteral("index.db"));
    QString wal_ = db_ + QStringLiteral("-wal");

    // A WAL database whose log holds committed pages; the writer stays open
    // so that closing it does not checkpoint on its own.
    std::unique_ptr<Connection> make_wal_db()
    {
        auto writer = std::make_unique<Connection>(db_);
        writer->exec("PRAGMA journal_mode=WAL");
        writer->exec("CREATE TABLE t(x TEXT)");
        writer->exec("BEGIN");
        for (int i = 0; i < 200; ++i)
            writer->exec("INSERT INTO t VALUES(hex(randomblob(200)))");
        writer->exec("COMMIT");
        return writer;
    }
};

TEST_F(SqliteCheckpoint, MissingOrEmptyPathIsFalseAndCreatesNothing)
{
    EXPECT_FALSE(_sqlite_checkpoint_truncate(QString()));
    EXPECT_FALSE(_sqlite_checkpoint_truncate(db_));
    EXPECT_FALSE(QFileInfo::exists(db_));
}

TEST_F(SqliteCheckpoint, TruncateEmptiesTheLogWhenNoReaderIsIn)
{
    auto writer = make_wal_db();
    ASSERT_GT(QFileInfo(wal_).size(), 0);
    EXPECT_TRUE(_sqlite_checkpoint_truncate(db_));
    EXPECT_TRUE(QFileInfo::exists(wal_));
    EXPECT_EQ(QFileInfo(wal_).size(), 0);
}

TEST_F(SqliteCheckpoint, OpenReadTransactionBlocksTruncateForTheBusyWaitButNotPassive)
{
    auto writer = make_wal_db();
    Connection reader(db_);
    reader.exec("BEGIN");
    reader.exec("SELECT count(*) FROM t");

    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(_sqlite_checkpoint_truncate(db_, true, 0.3));
    EXPECT_GE(clock.elapsed(), 250); // it waited for the reader before giving up
    EXPECT_GT(QFileInfo(wal_).size(), 0);

    EXPECT_TRUE(_sqlite_checkpoint_truncate(db_, false, 0.3));
    reader.exec("COMMIT");
    EXPECT_TRUE(_sqlite_checkpoint_truncate(db_, true, 0.3));
    EXPECT_EQ(QFileInfo(wal_).size(), 0);
}

// Another connection's checkpoint holds the checkpoint lock, which SQLite
// gives no busy wait: ours waits for it to end, as for a reader, and then
// empties the log.
TEST_F(SqliteCheckpoint, AnotherCheckpointUnderWayIsWaitedForAndTheLogEmptied)
{
    auto writer = make_wal_db();
    Connection write_holder(db_);
    write_holder.exec("BEGIN IMMEDIATE");

    // The other checkpoint takes the checkpoint lock, then waits for the
    // writer's lock until it is let go.
    std::atomic<bool> other_in{false};
    std::atomic<bool> let_go{false};
    std::thread other([&] {
        Connection other_conn(db_);
        struct Flags {
            std::atomic<bool>* in;
            std::atomic<bool>* go;
        } flags{&other_in, &let_go};
        sqlite3_busy_handler(
            other_conn.handle(),
            [](void* p, int) {
                auto* f = static_cast<Flags*>(p);
                f->in->store(true);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                return f->go->load() ? 0 : 1;
            },
            &flags);
        sqlite3_exec(other_conn.handle(), "PRAGMA wal_checkpoint(FULL)", nullptr, nullptr, nullptr);
    });
    while (!other_in.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::thread ender([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        let_go.store(true);
        other.join();
        write_holder.exec("COMMIT");
    });

    EXPECT_TRUE(_sqlite_checkpoint_truncate(db_));
    ender.join();
    EXPECT_EQ(QFileInfo(wal_).size(), 0);
}

// A truncating checkpoint that waits for a reader holds the writers' turn
// at the file; a writer of the program that comes for it meanwhile goes
// first, and the checkpoint takes its turn again after it, and empties the
// log once the reader is gone.
TEST_F(SqliteCheckpoint, ATruncationWaitingForAReaderLetsAWriterOfTheProgramGoFirst)
{
    auto writer = make_wal_db();
    Connection reader(db_);
    reader.exec("BEGIN");
    reader.exec("SELECT count(*) FROM t");
    const std::shared_ptr<SqliteWriteGate> gate = SqliteWriteGate::for_file(db_);

    std::atomic<bool> ended{false};
    std::atomic<bool> emptied{false};
    std::thread checkpoint([&] {
        emptied = _sqlite_checkpoint_truncate(db_, true, 20.0);
        ended = true;
    });
    // The checkpoint holds the turn once a look that does not wait keeps missing it.
    const auto held_by_other = [&] {
        for (int look = 0; look < 20; ++look) {
            if (gate->take(SqliteWriteGate::Clock::now()) == SqliteWriteGate::Taken::yes) {
                gate->release();
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    };
    while (!held_by_other() && !ended.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(gate->take(), SqliteWriteGate::Taken::yes);
    EXPECT_FALSE(ended.load()) << "the writer waited for the checkpoint to give up";
    gate->release();
    reader.exec("COMMIT");
    checkpoint.join();
    EXPECT_TRUE(emptied.load());
    EXPECT_EQ(QFileInfo(wal_).size(), 0);
}

// A commit lets go of the writers' turn before it folds the log back into
// the file: another writer of the program gets the turn while the copy
// runs, and never waits for it.
TEST_F(SqliteCheckpoint, ACommitLetsTheWritersTurnGoBeforeItsCheckpointCopiesTheLog)
{
    test::FullDisk::install();
    const std::shared_ptr<SqliteWriteGate> gate = SqliteWriteGate::for_file(db_);
    const std::unique_ptr<SqliteConnection> conn = SqliteConnection::open(db_);
    conn->execute(QStringLiteral("PRAGMA journal_mode=WAL"));
    conn->set_write_gate(gate);
    conn->set_log_checkpoint_pages(1);
    conn->execute(QStringLiteral("CREATE TABLE t(x TEXT)"));
    conn->commit();

    // Only a checkpoint writes the file itself in WAL mode: while it does,
    // another thread looks for the turn without waiting.
    std::vector<SqliteWriteGate::Taken> looks;
    test::FullDisk::watch_writes([&](const std::string& path) {
        if (!QString::fromStdString(path).endsWith(QStringLiteral("/index.db")))
            return;
        std::thread look([&] {
            looks.push_back(gate->take(SqliteWriteGate::Clock::now()));
            if (looks.back() == SqliteWriteGate::Taken::yes)
                gate->release();
        });
        look.join();
    });
    conn->execute(QStringLiteral("INSERT INTO t VALUES(hex(randomblob(2000)))"));
    conn->commit();
    test::FullDisk::watch_writes({});
    ASSERT_FALSE(looks.empty()) << "the commit did not fold the log back";
    for (const SqliteWriteGate::Taken taken : looks)
        EXPECT_EQ(taken, SqliteWriteGate::Taken::yes);
}

TEST_F(SqliteCheckpoint, RollbackJournalDatabaseIsTrueAndNonDatabaseIsFalse)
{
    {
        Connection plain(db_);
        plain.exec("CREATE TABLE t(x)");
    }
    EXPECT_TRUE(_sqlite_checkpoint_truncate(db_));

    const QString junk = dir_.filePath(QStringLiteral("notes.txt"));
    brindle::test::write_bytes(junk, QByteArray("this is not a database file, only some text.\n").repeated(50));
    EXPECT_FALSE(_sqlite_checkpoint_truncate(junk));
}

} // namespace
