// A disk that fills under the index at each writer: the build's finishing
// steps, a change monitor, a verification. Every refused write is told with
// its cause, the root is never taken as ready from it, and what a monitor
// announces is only what the index kept.
#include "Calendar/core/live_threads.h"
#include "Calendar/search_support/search_constants.h"
#include "search/file_build_thread.h"
#include "search/file_filter_query.h"
#include "search/fs_usn_monitor_thread.h"
#include "search/index_failure_text.h"
#include "search/index_reader_open.h"
#include "search/index_test_support.h"
#include "search/index_verify_thread.h"
#include "search/verify_connection.h"
#include "support/full_disk.h"
#include "support/signal_counter.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <atomic>
#include <mutex>
#include <thread>
#include <sqlite3.h>

using namespace brindle;
using brindle::test::FullDisk;
using brindle::test::FullDiskScope;

namespace {

class IndexWriteFailures : public brindle::test::IndexFixture {
protected:
    void SetUp() override
    {
        FullDisk::install();
        IndexFixture::SetUp();
        for (int i = 0; i < 300; ++i)
            write_file(QStringLiteral("d%1/file_%2.txt").arg(i % 7).arg(i));
    }
    void TearDown() override
    {
        FullDisk::free();
        FileIndexStore::set_finishing_step_hook({});
        IndexFixture::TearDown();
    }

    struct BuildEnd {
        QStringList finished;
        QStringList failures;
    };
    BuildEnd run_build(const QStringList& roots)
    {
        BuildEnd end;
        std::mutex m;
        FileBuildThread b(store_.get(), roots, {}, {}, true);
        QObject::connect(
            &b, &FileBuildThread::root_finished, &b,
            [&](const QString& r, qint64, double) {
                std::lock_guard l(m);
                end.finished.append(r);
            },
            Qt::DirectConnection);
        QObject::connect(
            &b, &FileBuildThread::build_failed, &b,
            [&](const QString& cause) {
                std::lock_guard l(m);
                end.failures.append(cause);
            },
            Qt::DirectConnection);
        start_thread(&b);
        b.wait();
        return end;
    }
    QString stored_ready(const QString& root)
    {
        return sqlite_cli(FileIndexStore::_db_path(FileIndexStore::_partition(root)),
                          QStringLiteral("SELECT ready FROM roots WHERE root='%1'").arg(FileIndexStore::_key(root)));
    }
    QString index_folder() const { return file_index_dir(); }
    // The disk is full during the finishing step `step` alone.
    void fill_during(const char* step)
    {
        FileIndexStore::set_finishing_step_hook([this, step](const char* at) {
            if (qstrcmp(at, step) == 0)
                FullDisk::fill(index_folder());
            else
                FullDisk::free();
        });
    }
    // A build of `root` during which the disk fills, after its rows and
    // for good, as another program's file would fill it; then room again.
    // The failures it told.
    QStringList build_until_the_disk_fills(const QString& root)
    {
        FileIndexStore::set_finishing_step_hook([this](const char* at) {
            if (qstrcmp(at, "finalize_root_build.ix_files_kind") == 0)
                FullDisk::fill(index_folder());
        });
        store_->create_pending(root);
        const BuildEnd end = run_build({root});
        FileIndexStore::set_finishing_step_hook({});
        FullDisk::free();
        return end.failures;
    }
    // Lets the store's own work after a build end and folds the log back
    // into the database: from here every write makes a file longer.
    void settle(const QString& root)
    {
        while (store_->has_running_threads())
            QThread::msleep(5);
        store_->write_conn(root)->scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    // `kept` built whole and ready beside `failed`, whose build the full
    // disk ended after its rows.
    void build_beside_a_filled_build(const QString& kept, const QString& failed)
    {
        store_->stop_background_work();
        store_->create_pending(kept);
        ASSERT_EQ(run_build({kept}).finished, QStringList{kept});
        store_->mark_ready_mem(kept, true);
        ASSERT_EQ(build_until_the_disk_fills(failed), QStringList{QStringLiteral("磁盘空间不足")});
    }
    bool lists_file_1(const QString& root)
    {
        FileFilterQuery q = store_->iter_filter(root, {QStringLiteral("file_1.txt")});
        return q.next().has_value();
    }
    // The root built whole and settled.
    void build_settled(const QString& root)
    {
        store_->create_pending(root);
        ASSERT_EQ(run_build({root}).finished, QStringList{root});
        settle(root);
    }
};

// Whichever finishing step finds the disk full, the root is not announced,
// the cause is told, no readiness is stored though the steps after it had
// room again, and the next build is whole.
TEST_F(IndexWriteFailures, AFinishingStepOnAFullDiskFailsTheRootsBuild)
{
    const QString root = tree_path();
    for (const char* step :
         {"finalize_root_build.name_grams_start", "finalize_root_build.ix_files_kind", "finalize_root_build.commit1",
          "finalize_root_build.name_grams", "finalize_root_build.ready"}) {
        SCOPED_TRACE(step);
        fill_during(step);
        store_->create_pending(root);
        const BuildEnd failed = run_build({root});
        FullDisk::free();
        FileIndexStore::set_finishing_step_hook({});
        EXPECT_TRUE(failed.finished.isEmpty());
        EXPECT_EQ(failed.failures, QStringList{QStringLiteral("磁盘空间不足")});
        EXPECT_EQ(stored_ready(root), QStringLiteral("0"));
        EXPECT_FALSE(store_->cache_valid(root, true));

        store_->create_pending(root);
        const BuildEnd whole = run_build({root});
        EXPECT_EQ(whole.finished, QStringList{root});
        EXPECT_TRUE(whole.failures.isEmpty());
        EXPECT_EQ(stored_ready(root), QStringLiteral("1"));
        store_->clear();
    }
}

// A build the full disk ended leaves a log that could not be folded back:
// once there is room again, the next build of the root needs no more room
// than a build of the whole index anew, which starts from no file.
TEST_F(IndexWriteFailures, TheBuildAfterAFullDiskNeedsNoMoreRoomThanARebuild)
{
    for (int i = 0; i < 3000; ++i)
        write_file(QStringLiteral("bulk%1/entry_with_a_longer_name_%2.dat").arg(i % 40).arg(i));
    const QString root = tree_path();
    store_->stop_background_work(); // no compaction after a build: only the builds take room
    FullDisk::bound(index_folder(), -1);
    store_->create_pending(root);
    ASSERT_EQ(run_build({root}).finished, QStringList{root});
    const long long rebuild_peak = FullDisk::peak();
    FullDisk::free();
    store_->clear();
    while (store_->has_running_threads())
        QThread::msleep(5);

    ASSERT_EQ(build_until_the_disk_fills(root), QStringList{QStringLiteral("磁盘空间不足")});

    FullDisk::bound(index_folder(), rebuild_peak + rebuild_peak / 10);
    EXPECT_FALSE(store_->cache_valid(root, true));
    store_->create_pending(root);
    const BuildEnd next = run_build({root});
    EXPECT_EQ(next.finished, QStringList{root});
    EXPECT_TRUE(next.failures.isEmpty()) << next.failures.join(',').toStdString();
}

// After a full disk ended a build beside another root's rows, those rows
// stay when the log can be folded back with the room there is again.
TEST_F(IndexWriteFailures, ARootBesideABuildTheFullDiskEndedKeepsItsRows)
{
    const QString kept = tree_path(QStringLiteral("d1"));
    const QString failed = tree_path(QStringLiteral("d2"));
    ASSERT_NO_FATAL_FAILURE(build_beside_a_filled_build(kept, failed));

    EXPECT_FALSE(store_->cache_valid(failed, true));
    store_->create_pending(failed);
    EXPECT_EQ(run_build({failed}).finished, QStringList{failed});
    EXPECT_TRUE(store_->is_ready(kept));
    EXPECT_TRUE(store_->cache_valid(kept, true));
    EXPECT_TRUE(lists_file_1(kept));
}

// While the disk stays full after a build it ended, the next build of that
// root cannot fold the log back: the rows of the root beside it are whole,
// so the file is built in place, never started anew without them.
TEST_F(IndexWriteFailures, ARootBesideABuildTheDiskStaysFullForKeepsItsRows)
{
    const QString kept = tree_path(QStringLiteral("d1"));
    const QString failed = tree_path(QStringLiteral("d2"));
    ASSERT_NO_FATAL_FAILURE(build_beside_a_filled_build(kept, failed));

    {
        const FullDiskScope full(index_folder());
        store_->create_pending(failed);
        EXPECT_EQ(run_build({failed}).failures, QStringList{QStringLiteral("磁盘空间不足")});
    }
    EXPECT_TRUE(store_->is_ready(kept));
    EXPECT_TRUE(lists_file_1(kept));
}

// The finishing steps on their own: a failed one is reported, and the root
// is not marked ready by the steps after it.
TEST_F(IndexWriteFailures, AFailedFinishingStepIsReportedAndLeavesTheRootNotReady)
{
    const QString root = tree_path();
    IndexConn conn = store_->write_conn(root);
    const qint64 rid = FileIndexStore::prepare_root_build(*conn, root);
    conn->execute(QStringLiteral("BEGIN"));
    FileIndexStore::insert_batch(*conn, root, true, test::list_tree_rows(root, true));
    std::exception_ptr failure;
    fill_during("finalize_root_build.ix_files_kind");
    FileIndexStore::finalize_root_build(*conn, rid, true, nullptr, nullptr, &failure);
    ASSERT_TRUE(failure);
    EXPECT_EQ(index_failure_cause(failure), QStringLiteral("磁盘空间不足"));
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT ready FROM roots WHERE id=?"), {rid})->toInt(), 0);
}

// A writer's connection stamps the index and makes its kind index when
// either is missing: a disk that refuses those fails the writer with the
// cause, and no writer goes on as if they had been made.
TEST_F(IndexWriteFailures, AWriterWhoseStampOrKindIndexTheDiskRefusesFails)
{
    const QString root = tree_path();
    ASSERT_NO_FATAL_FAILURE(build_settled(root));
    const QString db = FileIndexStore::_db_path(FileIndexStore::_partition(root));
    for (const char* undo : {"PRAGMA user_version=0", "DROP INDEX ix_files_kind"}) {
        SCOPED_TRACE(undo);
        {
            auto raw = SqliteConnection::open(db);
            raw->execute(QString::fromLatin1(undo));
            raw->scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        FullDiskScope full(index_folder());
        try {
            store_->write_conn(root);
            ADD_FAILURE() << "the writer opened";
        } catch (const SqliteError&) {
            EXPECT_EQ(index_failure_cause(std::current_exception()), QStringLiteral("磁盘空间不足"));
        }
    }
}

// Reads write nothing: on a full disk an index whose kind index or stored
// count is missing is still searched, counted and taken as valid, and the
// next writer with room makes what was missing.
TEST_F(IndexWriteFailures, AReadOnAFullDiskWritesNothingAndGivesItsRows)
{
    const QString root = tree_path();
    ASSERT_NO_FATAL_FAILURE(build_settled(root));
    const auto names = [&](const QStringList& keywords) {
        QStringList out;
        FileFilterQuery q = store_->iter_filter(root, keywords);
        while (const std::optional<FileResultRow> row = q.next())
            out.append(row->full);
        out.sort();
        return out;
    };
    const QStringList keywords{QStringLiteral("file_1")};
    const QStringList expected = names(keywords);
    ASSERT_EQ(expected.size(), 111); // file_1, file_10..19, file_100..199
    const qint64 all = store_->count_files(root);
    const QString db = FileIndexStore::_db_path(FileIndexStore::_partition(root));
    {
        auto raw = SqliteConnection::open(db);
        raw->execute(QStringLiteral("DROP INDEX ix_files_kind"));
        raw->execute(QStringLiteral("UPDATE roots SET count=0"));
        raw->commit();
        raw->scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    // No connection holds the file: its log's shared-memory file went with the last.
    ASSERT_FALSE(QFileInfo::exists(db + QStringLiteral("-shm")));
    {
        FullDiskScope full(index_folder());
        EXPECT_EQ(names(keywords), expected);
        EXPECT_EQ(names({}).size(), std::min<qsizetype>(all, DEFAULT_RESULT_ROWS));
        EXPECT_EQ(store_->count_files(root), all);
        EXPECT_TRUE(store_->cache_valid(root, true));
        while (store_->has_running_threads())
            QThread::msleep(5);
    }
    EXPECT_EQ(sqlite_cli(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name='ix_files_kind'")),
              QStringLiteral("0"));
    store_->write_conn(root);
    EXPECT_EQ(sqlite_cli(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name='ix_files_kind'")),
              QStringLiteral("1"));
}

// Readers that open at once on a full disk each take the file in turn and
// read it whole: none waits out its timeout behind another that waits too.
TEST_F(IndexWriteFailures, ReadersOpeningAtOnceOnAFullDiskEachReadInTurn)
{
    const QString root = tree_path();
    ASSERT_NO_FATAL_FAILURE(build_settled(root));
    const QString db = FileIndexStore::_db_path(FileIndexStore::_partition(root));
    const qint64 all = store_->count_files(root);
    SqliteConnection::open(db)->scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    ASSERT_FALSE(QFileInfo::exists(db + QStringLiteral("-shm")));
    FullDiskScope full(index_folder());
    std::atomic<int> read_whole{0};
    std::mutex m;
    QStringList errors;
    const auto reader = [&] {
        for (int round = 0; round < 25; ++round) {
            try {
                auto conn = open_index_reader(db, 3.0);
                if (conn->scalar(QStringLiteral("SELECT COUNT(*) FROM files"))->toLongLong() == all)
                    ++read_whole;
            } catch (const SqliteError& e) {
                std::lock_guard l(m);
                errors.append(QString::fromUtf8(e.what()));
            }
        }
    };
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back(reader);
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(errors, QStringList{});
    EXPECT_EQ(read_whole.load(), 100);
}

// A verification reading on a full disk holds the file alone, and lets go
// of it now and then: a search's reader gets in while it walks. One for a
// root stored with another flag writes from the start.
TEST_F(IndexWriteFailures, AVerificationReadingOnAFullDiskLetsAReaderIn)
{
    const QString root = tree_path();
    ASSERT_NO_FATAL_FAILURE(build_settled(root));
    const QString db = FileIndexStore::_db_path(FileIndexStore::_partition(root));
    SqliteConnection::open(db)->scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    {
        FullDiskScope full(index_folder());
        VerifyConnection verify(store_.get(), root, true);
        std::atomic<bool> read{false};
        std::thread search([&] {
            try {
                read = open_index_reader(db, 3.0)->scalar(QStringLiteral("SELECT COUNT(*) FROM files")).has_value();
            } catch (const SqliteError&) {
            }
        });
        const QDeadlineTimer until(4000);
        while (!read && !until.hasExpired()) {
            verify.let_readers_in();
            verify.read().scalar(QStringLiteral("SELECT COUNT(*) FROM dirs"));
            QThread::msleep(2);
        }
        search.join();
        EXPECT_TRUE(read.load());
        EXPECT_FALSE(verify.writing());
    }
    // A root stored with another flag is written at once: its flag is set.
    EXPECT_TRUE(VerifyConnection(store_.get(), root, false).writing());
}

// What a verification reads through on a full disk stays the same
// connection from one read to the next, however long it was held: it lets
// go of the file only between folders.
TEST_F(IndexWriteFailures, AVerificationsReaderOnAFullDiskStaysTheSameFromOneReadToTheNext)
{
    const QString root = tree_path();
    ASSERT_NO_FATAL_FAILURE(build_settled(root));
    FullDiskScope full(index_folder());
    VerifyConnection verify(store_.get(), root, true);
    verify.read().execute(QStringLiteral("PRAGMA cache_size=-1234"));
    QThread::msleep(VerifyConnection::READER_HOLD_MS + 20);
    EXPECT_EQ(verify.read().scalar(QStringLiteral("PRAGMA cache_size"))->toLongLong(), -1234);
    EXPECT_FALSE(verify.writing());
}

// A monitor whose write the disk refuses rolls it back, tells the cause for
// the root, announces none of that root's changes, and drops its stored
// readiness once there is room for that.
TEST_F(IndexWriteFailures, AMonitorWriteTheDiskRefusesIsToldAndNeverAnnounced)
{
    const QString root = tree_path();
    ASSERT_NO_FATAL_FAILURE(build_settled(root));
    FsUsnMonitorThread mon(
        root, store_.get(), [&] { return QStringList{root}; }, {}, {}, true);
    QStringList announced, refused;
    QObject::connect(&mon, &FsUsnMonitorThread::usn_results, &mon, [&](const UsnChangeBatch& batch) {
        for (const UsnChangeRecord& r : batch)
            announced.append(r.full);
    });
    QObject::connect(&mon, &FsUsnMonitorThread::write_failed, &mon,
                     [&](const QString& key, const QString& cause, quint64 build) {
                         refused.append(QStringLiteral("%1|%2|%3").arg(key, cause).arg(build));
                     });
    UsnChangeBatch batch;
    for (int i = 0; i < 400; ++i)
        batch.push_back({QStringLiteral("add"), tree_path(QStringLiteral("d1/new_%1_with_a_long_name.txt").arg(i)),
                         std::nullopt, false, 1, 1.0});
    {
        FullDiskScope full(index_folder());
        mon._apply_and_emit(batch);
    }
    EXPECT_EQ(
        refused,
        QStringList{QStringLiteral("%1|磁盘空间不足|%2").arg(FileIndexStore::_key(root)).arg(store_->build_of(root))});
    EXPECT_TRUE(announced.isEmpty()) << announced.join(',').toStdString();
    auto q = store_->iter_filter(root, {QStringLiteral("new_0_with")});
    EXPECT_FALSE(q.next().has_value());
    EXPECT_EQ(stored_ready(root), QStringLiteral("1")); // the disk had no room for that either

    // With room, the refusal's note also drops the stored readiness.
    store_->note_write_failure(root, std::make_exception_ptr(SqliteError(SQLITE_FULL, "full")),
                               store_->write_conn(root).get());
    EXPECT_EQ(stored_ready(root), QStringLiteral("0"));
    EXPECT_FALSE(store_->cache_valid(root, true));
}

// A verification writes only what changed: over a disk that matches the
// index a full disk refuses nothing, and changes it refuses are told with
// the cause for the root before the verification's end.
TEST_F(IndexWriteFailures, AVerificationWritesOnlyWhatChangedAndTellsARefusal)
{
    const QString root = tree_path();
    ASSERT_NO_FATAL_FAILURE(build_settled(root));
    IndexVerifyThread v(store_.get());
    QStringList refused;
    std::mutex m;
    QObject::connect(
        &v, &IndexVerifyThread::write_failed, &v,
        [&](const QString& key, const QString& cause, quint64 build) {
            std::lock_guard l(m);
            refused.append(QStringLiteral("%1|%2|%3").arg(key, cause).arg(build));
        },
        Qt::DirectConnection);
    test::SignalCounter done(&v, &IndexVerifyThread::verify_finished);
    {
        FullDiskScope full(index_folder());
        v.submit(store_.get(), {root}, {}, {}, true);
        ASSERT_TRUE(done.wait_for(1, 20000));
        std::lock_guard l(m);
        EXPECT_EQ(refused, QStringList{});
    }
    for (int i = 0; i < 300; ++i)
        write_file(QStringLiteral("d%1/later_%2_with_a_longer_name.txt").arg(i % 7).arg(i));
    {
        FullDiskScope full(index_folder());
        v.submit(store_.get(), {root}, {}, {}, true);
        ASSERT_TRUE(done.wait_for(2, 20000));
    }
    v.stop();
    std::lock_guard l(m);
    EXPECT_EQ(
        refused,
        QStringList{QStringLiteral("%1|磁盘空间不足|%2").arg(FileIndexStore::_key(root)).arg(store_->build_of(root))});
}

// A damage found while the index is in use is set aside as at start-up, once
// nothing holds the file; one still held stays noted for the next search.
TEST_F(IndexWriteFailures, ADamageFoundInUseIsSetAsideOnceTheFileIsFree)
{
    const QString root = tree_path();
    store_->create_pending(root);
    ASSERT_EQ(run_build({root}).finished, QStringList{root});
    store_->mark_ready_mem(root, true);
    const QString db = FileIndexStore::_db_path(FileIndexStore::_partition(root));
    const auto damage = std::make_exception_ptr(SqliteError(SQLITE_CORRUPT, "database disk image is malformed"));
    EXPECT_FALSE(store_->note_damage(root, std::make_exception_ptr(SqliteError(SQLITE_FULL, "full"))));
    EXPECT_FALSE(store_->set_aside_noted_damage());
    EXPECT_TRUE(store_->note_damage(root, damage));
    {
        IndexConn held = store_->read_conn(root);
        EXPECT_FALSE(store_->set_aside_noted_damage());
        EXPECT_TRUE(QFile::exists(db));
        EXPECT_FALSE(store_->is_ready(root));
    }
    EXPECT_FALSE(store_->cache_valid(root, true)); // the next search's check sets it aside
    EXPECT_FALSE(QFile::exists(db));
    EXPECT_FALSE(store_->set_aside_noted_damage());
}

} // namespace
