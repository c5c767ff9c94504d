// The search flow over a real index in a temporary data folder: query
// start, progressive results while a root builds, stale work and the
// build watchdog.
#include "Calendar/core/atomic_file.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/core/json_io.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/filesearch/change_reports.h"
#include "Calendar/filesearch/file_search_feature.h"
#include "Calendar/filesearch/result_table.h"
#include "Calendar/filesearch/search_settings.h"
#include "search/file_build_thread.h"
#include "search/file_index_store.h"
#include "Calendar/core/sqlite_connection.h"
#include "support/keyed_single_shots.h"
#include "support/settled_saves.h"

#include <QHeaderView>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Calendar/filesearch/qstring_print.h"

namespace brindle {
namespace {

class SearchFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data_.isValid() && tree_.isValid());
        set_data_dir_override(data_.path());
        root_ = QDir(tree_.path()).absolutePath();
        for (int d = 0; d < 20; ++d) {
            QDir().mkpath(QStringLiteral("%1/dir%2").arg(root_).arg(d));
            for (int f = 0; f < 100; ++f)
                touch(QStringLiteral("dir%1/%2_%3.txt").arg(d).arg(f % 2 ? "odd" : "even").arg(d * 100 + f));
        }
        SearchSettings s;
        s.root_dirs = {root_};
        _save_search_settings(data_.path() + "/file_search_settings.json", s);
    }
    void TearDown() override
    {
        feature_.reset();
        page_.reset();
        set_data_dir_override(QString());
    }

    void touch(const QString& rel)
    {
        QFile f(root_ + "/" + rel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

    // The page with a keyed deferral of its own: filing a key again replaces
    // the waiting callable.
    void make_page()
    {
        FileSearchHost host;
        host.defer = deferred_.as_defer();
        host.page_shown = [] { return true; };
        host.mem_release_self = [this] { ++trims_; };
        host.search_initialized = [] { return true; };
        host.settings_file = data_.path() + "/file_search_settings.json";
        feature_ = std::make_unique<FileSearchFeature>(std::move(host));
        page_.reset(feature_->_create_file_search_page());
    }

    // The text searched at once, as Enter does (the quiet-time timer stopped).
    void search_now(const QString& text)
    {
        feature_->widgets().search_edit->setText(text);
        feature_->widgets().search_timer->stop();
        feature_->start_file_search();
    }
    QString status() const { return feature_->widgets().search_status_label->text(); }
    bool wait_for(const std::function<bool()>& done, int ms = 20000) { return QTest::qWaitFor(done, ms); }
    // Waits for `done` without handling this thread's events: what a worker
    // sends the page stays queued.
    static bool wait_unhandled(const std::function<bool()>& done)
    {
        const QDeadlineTimer bound(20000);
        while (!done()) {
            if (bound.hasExpired())
                return false;
            std::this_thread::yield();
        }
        return true;
    }
    bool settled() const { return test::page_settled(*feature_); }
    QStringList table_names() const
    {
        QStringList out;
        const ResultTable* table = feature_->widgets().file_result_table;
        for (int r = 0; r < table->rowCount(); ++r)
            out.append(table->item(r, 0)->text());
        return out;
    }

    // A worker's wait at a point of the test's choosing: it tells it has
    // entered and goes on once the test lets it.
    struct Hold {
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false;
        bool closing = false;
    };
    // Holds the build's thread right after it reports its root, until the
    // returned guard lets go (also when a check fails, so the page can close).
    static std::shared_ptr<void> hold_after_root(FileBuildThread* build, const std::shared_ptr<Hold>& hold)
    {
        QObject::connect(
            build, &FileBuildThread::root_finished, build,
            [hold] {
                std::unique_lock<std::mutex> lock(hold->mutex);
                hold->entered = true;
                hold->changed.notify_all();
                hold->changed.wait(lock, [&] { return hold->closing; });
            },
            Qt::DirectConnection);
        return std::shared_ptr<void>(nullptr, [hold](void*) {
            std::lock_guard<std::mutex> lock(hold->mutex);
            hold->closing = true;
            hold->changed.notify_all();
        });
    }

    // A search whose build is held right after it reports its root: true
    // once it is held there; `let_go` then lets it go.
    bool search_with_held_build(QPointer<FileBuildThread>& build, std::shared_ptr<void>& let_go)
    {
        auto hold = std::make_shared<Hold>();
        search_now(QStringLiteral("odd_1 txt"));
        build = feature_->build_thread();
        if (!build)
            return false;
        let_go = hold_after_root(build, hold);
        std::unique_lock<std::mutex> guard(hold->mutex);
        return hold->changed.wait_for(guard, std::chrono::seconds(30), [&] { return hold->entered; });
    }

    QTemporaryDir data_;
    QTemporaryDir tree_;
    QString root_;
    brindle::test::KeyedSingleShots deferred_;
    int trims_ = 0;
    std::unique_ptr<QWidget> page_;
    std::unique_ptr<FileSearchFeature> feature_;
};

TEST_F(SearchFlow, FirstSearchBuildsTheIndexAndEndsWithTheMeasuredBuildTime)
{
    make_page();
    EXPECT_EQ(status(), QStringLiteral("就绪"));
    search_now(QStringLiteral("odd_1 txt"));
    ASSERT_TRUE(wait_for([&] { return settled(); })) << status().toStdString();
    // odd_1, odd_11.., odd_101.., odd_1001..: every odd number with a leading 1.
    int expected = 0;
    for (int n = 1; n < 2000; n += 2)
        expected += QString::number(n).startsWith('1');
    EXPECT_TRUE(status().startsWith(QStringLiteral("搜索完成，共 %1 条结果（索引构建耗时 ").arg(expected)))
        << status().toStdString();
    EXPECT_EQ(feature_->widgets().file_result_table->rowCount(), expected);
    EXPECT_TRUE(feature_->file_index()->is_ready(root_));
    EXPECT_GT(feature_->snapshot().index_elapsed, 0.0);
    EXPECT_TRUE(wait_for([&] { return trims_ == 1; }));
    // Sorted by name once at the end, and the header says so.
    QStringList sorted = table_names();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(table_names(), sorted);
    const QHeaderView* header = feature_->widgets().file_result_table->horizontalHeader();
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), 0);

    // Keywords alone change: no build, same roots, a new filter over the index.
    const qint64 build_seq = feature_->snapshot().build_seq;
    search_now(QStringLiteral("even_1998"));
    ASSERT_TRUE(wait_for([&] { return settled(); }));
    EXPECT_EQ(status(), QStringLiteral("搜索完成，共 1 条结果"));
    EXPECT_EQ(table_names(), QStringList({"even_1998.txt"}));
    EXPECT_EQ(feature_->snapshot().build_seq, build_seq);
}

// The index's side files: the logs and their shared-memory indexes.
QStringList index_side_files()
{
    const QStringList names = QDir(file_index_dir()).entryList(QDir::Files | QDir::Hidden);
    QStringList side;
    for (const QString& name : names)
        if (name.endsWith(QLatin1String("-wal")) || name.endsWith(QLatin1String("-shm")))
            side.append(name);
    return side;
}

// The file-search steps of the program's close, nothing stuck but the
// index's compaction still winding down when the checkpoint comes: when the
// steps are done, only the database files are left in the index folder,
// before anything is destroyed (a close cut short elsewhere ends the
// process there).
TEST_F(SearchFlow, AClosedSearchLeavesOnlyTheDatabaseFiles)
{
    make_page();
    search_now(QStringLiteral("odd_1 txt"));
    ASSERT_TRUE(wait_for([&] { return settled(); })) << status().toStdString();

    auto hold = std::make_shared<Hold>();
    FileIndexStore::set_before_compaction_hook([hold] {
        std::unique_lock<std::mutex> lock(hold->mutex);
        hold->entered = true;
        hold->changed.notify_all();
        hold->changed.wait(lock, [&] { return hold->closing; });
    });
    feature_->file_index()->vacuum_partition_async(root_);
    {
        std::unique_lock<std::mutex> lock(hold->mutex);
        ASSERT_TRUE(hold->changed.wait_for(lock, std::chrono::seconds(20), [&] { return hold->entered; }));
    }
    ASSERT_FALSE(index_side_files().isEmpty()); // open connections hold the logs

    feature_->stop_verify_timer();
    feature_->_cancel_index_work();
    feature_->_cancel_verify(true);
    feature_->_fs_stop_usn_monitors();
    {
        std::lock_guard<std::mutex> lock(hold->mutex);
        hold->closing = true; // the compaction sees the stop from here on
        hold->changed.notify_all();
    }
    EXPECT_TRUE(feature_->file_index()->checkpoint_all_at_exit(20000));
    FileIndexStore::set_before_compaction_hook({});

    EXPECT_EQ(index_side_files(), QStringList());
    EXPECT_FALSE(QDir(file_index_dir()).entryList({QStringLiteral("fs_*.db")}, QDir::Files).isEmpty());
}

// The exit's checkpoint waits for a build told to stop: while the build
// still runs within the bound no checkpoint starts (it would hold the
// writers' gate the build's last statement waits at), once it has ended the
// logs are folded back.
TEST_F(SearchFlow, TheExitCheckpointWaitsForTheStoppedBuild)
{
    make_page();
    QMutex lock;
    QStringList started;
    _set_live_thread_gate_hooks({{}, {}, [&](QThread* t) {
                                     const QMutexLocker guard(&lock);
                                     started.append(t->objectName());
                                 }});
    QPointer<FileBuildThread> build;
    std::shared_ptr<void> let_go;
    ASSERT_TRUE(search_with_held_build(build, let_go));
    feature_->_cancel_index_work();
    EXPECT_FALSE(feature_->_checkpoint_index_at_exit(100));
    {
        const QMutexLocker guard(&lock);
        EXPECT_TRUE(started.filter(QStringLiteral("fs_ckpt")).isEmpty()) << started.join(u',').toStdString();
    }
    let_go.reset();
    EXPECT_TRUE(feature_->_checkpoint_index_at_exit(30000));
    _set_live_thread_gate_hooks({});
    EXPECT_EQ(index_side_files(), QStringList());
}

TEST_F(SearchFlow, RowsStreamFromAPartlyBuiltRootWithTheInterimStatus)
{
    make_page();
    FileIndexStore& store = *feature_->file_index();
    // A build that has committed part of its records.
    IndexConn conn = store.write_conn(root_);
    const qint64 rid = FileIndexStore::prepare_root_build(*conn, root_, true);
    std::vector<FileResultRow> rows;
    for (int i = 0; i < 250; ++i)
        rows.push_back({QStringLiteral("part_%1.txt").arg(i), root_, 1, 1.0, false,
                        root_ + QStringLiteral("/part_%1.txt").arg(i)});
    FileIndexStore::insert_batch(*conn, root_, true, rows);
    conn->commit();

    feature_->stage({.query_roots = QStringList{root_},
                     .query_keywords = QStringList{"part"},
                     .pending_build = QSet<QString>{root_}});
    feature_->_on_index_partial_ready(root_, 0);
    ASSERT_TRUE(wait_for([&] { return status().startsWith(QStringLiteral("正在构建索引…已显示")); }));
    EXPECT_EQ(status(), QStringLiteral("正在构建索引…已显示 250 条匹配结果（构建完成后自动补齐）"));
    EXPECT_EQ(feature_->widgets().file_result_table->rowCount(), 250);

    const qint64 count = FileIndexStore::finalize_root_build(*conn, rid, true);
    conn.reset();
    feature_->_on_index_root_finished(root_, count, 0, 1.5);
    ASSERT_TRUE(wait_for([&] { return settled(); })) << status().toStdString();
    EXPECT_EQ(status(), QStringLiteral("搜索完成，共 250 条结果（索引构建耗时 1.50 秒）"));
    EXPECT_FALSE(feature_->snapshot().index_elapsed_finalized);
}

TEST_F(SearchFlow, SignalsOfAnOlderBuildAreDropped)
{
    make_page();
    feature_->stage({.query_roots = QStringList{root_}, .build_seq = 5, .pending_build = QSet<QString>{root_}});
    feature_->show_search_status("before");
    feature_->_on_build_progress(50000, 4);
    feature_->_on_index_partial_ready(root_, 4);
    feature_->_on_index_root_finished(root_, 10, 4, 2.0);
    EXPECT_EQ(status(), "before");
    EXPECT_TRUE(feature_->snapshot().partial_roots.isEmpty());
    EXPECT_EQ(feature_->snapshot().pending_build, QSet<QString>({root_}));
    EXPECT_FALSE(feature_->file_index()->is_ready(root_));
    feature_->_on_build_progress(1234567, 5);
    EXPECT_TRUE(status().startsWith(QStringLiteral("正在构建索引… 已扫描 1,234,567 个文件，已用 ")));
    // With no build generation yet nothing is stale.
    feature_->stage({.build_seq = 0});
    EXPECT_FALSE(feature_->_build_stale(4));
}

TEST_F(SearchFlow, ASecondSearchReplacesTheFirstBuild)
{
    QTemporaryDir other;
    QFile f(other.path() + "/only_here.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    make_page();
    search_now(root_ + " txt");
    const qint64 first = feature_->snapshot().build_seq;
    search_now(QDir(other.path()).absolutePath() + " txt");
    EXPECT_GT(feature_->snapshot().build_seq, first);
    ASSERT_TRUE(wait_for([&] { return settled(); })) << status().toStdString();
    EXPECT_TRUE(status().startsWith(QStringLiteral("搜索完成，共 1 条结果"))) << status().toStdString();
    EXPECT_EQ(table_names(), QStringList({"only_here.txt"}));
}

TEST_F(SearchFlow, AFilterJobCountsUntilItsEndIsHandled)
{
    make_page();
    search_now(QStringLiteral("odd_1 txt"));
    ASSERT_TRUE(wait_for([&] { return settled(); })) << status().toStdString();
    search_now(QStringLiteral("even_1998"));
    // The worker has run the job to its end; the end waits in the queue.
    ASSERT_TRUE(wait_unhandled([&] { return feature_->snapshot().filter_worker_idle; }));
    EXPECT_TRUE(feature_->_filter_in_flight());
    // A live change waits for the rows and the count of the end.
    const QString added = root_ + "/dir0/even_1998_live.txt";
    feature_->stage({.pending_usn = UsnChangeBatch{{"add", added, std::nullopt, false, 1, 1.0}}});
    feature_->_fs_apply_usn_partial();
    EXPECT_EQ(feature_->snapshot().pending_usn, 1u);
    feature_->stage({.pending_usn = UsnChangeBatch{}});
    EXPECT_EQ(status(), QStringLiteral("正在检索索引..."));
    ASSERT_TRUE(wait_for([&] { return settled(); })) << status().toStdString();
    EXPECT_EQ(status(), QStringLiteral("搜索完成，共 1 条结果"));
    EXPECT_EQ(table_names(), QStringList({"even_1998.txt"}));
}

TEST_F(SearchFlow, ABuildThatStoppedCountsUntilItsEndIsHandled)
{
    make_page();
    search_now(QStringLiteral("odd_1 txt"));
    const QPointer<FileBuildThread> build = feature_->build_thread();
    ASSERT_TRUE(build);
    // The thread has ended; its report of the root and its end wait in the queue.
    ASSERT_TRUE(wait_unhandled([&] { return build->isFinished(); }));
    feature_->_fs_watchdog_tick();
    EXPECT_EQ(feature_->snapshot().pending_build, QSet<QString>({root_}));
    EXPECT_FALSE(feature_->snapshot().index_elapsed_finalized);
    EXPECT_EQ(feature_->build_thread(), build.data());
    ASSERT_TRUE(wait_for([&] { return settled(); })) << status().toStdString();
    EXPECT_TRUE(status().startsWith(
        QStringLiteral("搜索完成，共 %1 条结果（索引构建耗时 ").arg(feature_->snapshot().display_count)))
        << status().toStdString();
    EXPECT_GT(feature_->snapshot().index_elapsed, 0.0);
}

TEST_F(SearchFlow, ABuildEndingBeforeTheReplayOfAStoppedJobLeavesTheQueryOpen)
{
    make_page();
    search_now(QStringLiteral("odd_1 txt"));
    ASSERT_TRUE(wait_for([&] { return settled(); })) << status().toStdString();
    const int found = feature_->snapshot().display_count;
    // The rebuild's thread stops right after it reports its root, until let go.
    auto hold = std::make_shared<Hold>();
    feature_->start_file_search(true);
    const QPointer<FileBuildThread> build = feature_->build_thread();
    ASSERT_TRUE(build);
    auto let_go = hold_after_root(build, hold);
    ASSERT_TRUE(wait_unhandled([&] {
        std::lock_guard<std::mutex> lock(hold->mutex);
        return hold->entered;
    }));
    // A job over the partly built root is under way when the root's report
    // is handled: it stops, and the query waits to be filtered again.
    feature_->_on_index_partial_ready(root_, feature_->snapshot().build_seq);
    QCoreApplication::sendPostedEvents(feature_.get(), QEvent::MetaCall);
    ASSERT_TRUE(feature_->snapshot().pending_query_keywords);
    // The stopped job's end, then the build's end, both before the replay.
    ASSERT_TRUE(wait_unhandled([&] { return feature_->snapshot().filter_worker_idle; }));
    let_go.reset();
    ASSERT_TRUE(wait_unhandled([&] { return build->isFinished(); }));
    QCoreApplication::sendPostedEvents(feature_.get(), QEvent::MetaCall);
    EXPECT_FALSE(status().startsWith(QStringLiteral("搜索完成"))) << status().toStdString();
    ASSERT_TRUE(wait_for([&] { return settled() && !feature_->snapshot().pending_query_keywords; }))
        << status().toStdString();
    // The count and the build time both reach the status that ends the query.
    EXPECT_EQ(feature_->snapshot().display_count, found);
    EXPECT_TRUE(status().startsWith(QStringLiteral("搜索完成，共 %1 条结果（索引构建耗时 ").arg(found)))
        << status().toStdString();
}

TEST_F(SearchFlow, KeywordChangesDuringOneJobLeaveOneJobWithTheLast)
{
    make_page();
    search_now(QStringLiteral("txt"));
    ASSERT_TRUE(wait_for([&] { return settled(); }));
    const qint64 base = feature_->snapshot().active_filter_seq;
    {
        // An exclusive lock on the root's database holds the next job at its
        // first read (readers wait on a busy database), so it stays in flight.
        auto lock = SqliteConnection::open(FileIndexStore::_db_path(FileIndexStore::_partition(root_)));
        lock->execute(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
        lock->execute(QStringLiteral("BEGIN EXCLUSIVE"));
        lock->execute(QStringLiteral("UPDATE roots SET count=count"));
        search_now(QStringLiteral("txt"));
        // Let the worker take the job up to its blocked read: a job cancelled
        // before it starts reading ends at once.
        ASSERT_TRUE(wait_for([&] { return feature_->snapshot().filter_job_taken; }, 20000));
        ASSERT_TRUE(feature_->_filter_in_flight());
        for (const char* text : {"odd", "even", "even_3"})
            search_now(QString::fromLatin1(text));
        EXPECT_EQ(feature_->snapshot().active_filter_seq, base + 1);
        EXPECT_EQ(feature_->snapshot().pending_query_keywords, QStringList({"even_3"}));
        lock->rollback();
    }
    ASSERT_TRUE(wait_for([&] { return settled() && !feature_->snapshot().pending_query_keywords; }));
    EXPECT_EQ(feature_->snapshot().active_filter_seq, base + 2);
    for (const QString& name : table_names())
        EXPECT_TRUE(name.startsWith(QStringLiteral("even_3"))) << name.toStdString();
    EXPECT_EQ(feature_->widgets().file_result_table->rowCount(), 5 + 50); // even 3x and 3xx
}

TEST_F(SearchFlow, AQueryThatBreaksOffShowsItsErrorAndLogsIt)
{
    make_page();
    search_now(QStringLiteral("odd_19"));
    ASSERT_TRUE(wait_for([&] { return settled(); }));
    {
        // The index loses its file table under the page: every read fails.
        auto db = SqliteConnection::open(FileIndexStore::_db_path(FileIndexStore::_partition(root_)));
        db->execute(QStringLiteral("ALTER TABLE files RENAME TO files_lost"));
    }
    search_now(QStringLiteral("even_18"));
    ASSERT_TRUE(wait_for([&] {
        return !feature_->_filter_in_flight() && status().startsWith(QStringLiteral("搜索出错"));
    })) << status().toStdString();
    EXPECT_TRUE(status().contains(QStringLiteral("读取文件索引失败"))) << status().toStdString();
    EXPECT_TRUE(status().contains(QStringLiteral("files"))) << status().toStdString(); // the cause
    QFile log(data_.path() + "/crash.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("FileFilterThread.run_one"));
}

TEST_F(SearchFlow, StaleBatchesNeverReachTheTable)
{
    make_page();
    search_now(QStringLiteral("odd_1999"));
    ASSERT_TRUE(wait_for([&] { return settled(); }));
    ASSERT_EQ(table_names(), QStringList({"odd_1999.txt"}));
    const qint64 seq = feature_->snapshot().active_filter_seq;
    const FileResultBatch old_rows = {{"old.txt", "/x", 1, 1.0, false, "/x/old.txt"}};
    feature_->stage({.filter_reset_pending = true});
    feature_->_on_filter_batch(old_rows, seq - 1); // a finished job's late batch
    feature_->stage({.superseded_filter_seq = seq});
    feature_->_on_filter_batch(old_rows, seq); // the batch of a job a waiting query replaced
    EXPECT_EQ(table_names(), QStringList({"odd_1999.txt"}));
    EXPECT_TRUE(feature_->snapshot().filter_reset_pending);
}

TEST_F(SearchFlow, WatchdogFreesTheRootsOfABuildThatDied)
{
    make_page();
    const QString second = root_ + "/dir1";
    feature_->file_index()->write_conn(root_); // the build made its file before it died
    feature_->stage({.query_roots = QStringList{root_, second}, .pending_build = QSet<QString>{root_, second}});
    feature_->_fs_arm_build_watchdog();
    ASSERT_TRUE(feature_->widgets().fs_watchdog_timer->isActive());
    feature_->_fs_watchdog_tick();
    EXPECT_TRUE(feature_->snapshot().pending_build.isEmpty());
    EXPECT_TRUE(feature_->file_index()->is_ready(root_));
    EXPECT_TRUE(feature_->file_index()->is_ready(second));
    EXPECT_TRUE(feature_->snapshot().index_elapsed_finalized);
    EXPECT_FALSE(feature_->widgets().fs_watchdog_timer->isActive());
    ASSERT_TRUE(wait_for([&] { return settled(); })) << status().toStdString();
}

// An error that ends a build (here the index refuses the root's record)
// is said with its cause; the roots it did not finish stay not ready, even
// past the watchdog, and the next search builds them again. Refused before
// it dropped the root's rows, the build leaves them listed as they stood.
TEST_F(SearchFlow, ABuildAnErrorEndsSaysWhyAndTheNextSearchBuildsAgain)
{
    make_page();
    search_now(QStringLiteral("odd"));
    ASSERT_TRUE(wait_for([&] { return settled(); })) << status().toStdString();
    ASSERT_TRUE(wait_for([&] { return !feature_->file_index()->has_running_threads(); }));
    const auto refuse_roots = [&](bool on) {
        IndexConn c = feature_->file_index()->write_conn(root_);
        c->execute(on ? QStringLiteral("CREATE TRIGGER refuse_roots BEFORE INSERT ON roots "
                                       "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                      : QStringLiteral("DROP TRIGGER refuse_roots"));
        c->commit();
    };
    refuse_roots(true);
    feature_->start_file_search(true);
    ASSERT_TRUE(wait_for([&] { return !feature_->build_thread() && !feature_->_filter_in_flight(); }));
    const QString failed =
        QStringLiteral("更新索引失败：索引记录冲突。已显示的 1000 条结果可能不是最新的，再次搜索会重新建立索引。");
    EXPECT_EQ(status(), failed);
    feature_->_fs_watchdog_tick();
    EXPECT_FALSE(feature_->file_index()->is_ready(root_));
    EXPECT_EQ(status(), failed);

    refuse_roots(false);
    search_now(QStringLiteral("odd"));
    ASSERT_TRUE(wait_for([&] { return settled(); })) << status().toStdString();
    EXPECT_TRUE(feature_->file_index()->is_ready(root_));
    EXPECT_EQ(feature_->widgets().file_result_table->rowCount(), 1000);
    EXPECT_TRUE(status().startsWith(QStringLiteral("搜索完成，共 1000 条结果"))) << status().toStdString();
}

TEST_F(SearchFlow, TypingStartsOneSearchAfterTheQuietTimeAndEnterAtOnce)
{
    make_page();
    page_->show();
    QTest::keyClick(feature_->widgets().search_edit, Qt::Key_O);
    QTest::keyClick(feature_->widgets().search_edit, Qt::Key_D);
    QTest::keyClick(feature_->widgets().search_edit, Qt::Key_D);
    // Each key restarted the one quiet-time timer; nothing has started yet.
    EXPECT_TRUE(feature_->widgets().search_timer->isActive());
    EXPECT_TRUE(feature_->widgets().search_timer->isSingleShot());
    EXPECT_EQ(feature_->widgets().search_timer->interval(), 450);
    EXPECT_EQ(feature_->snapshot().search_seq, 0);
    ASSERT_TRUE(wait_for([&] { return feature_->snapshot().search_seq > 0; }, 5000));
    EXPECT_FALSE(feature_->widgets().search_timer->isActive()); // nothing more to start
    EXPECT_EQ(feature_->snapshot().search_seq, 1);
    EXPECT_EQ(feature_->snapshot().query_keywords, QStringList({"odd"}));
    QTest::keyClick(feature_->widgets().search_edit, Qt::Key_Return);
    EXPECT_EQ(feature_->snapshot().search_seq, 2);
    ASSERT_TRUE(wait_for([&] { return settled(); }));
}

// Enter right after typing searches at once and only once: the typing's
// quiet time, still counting, never searches the same text again.
TEST_F(SearchFlow, EnterRightAfterTypingSearchesOnce)
{
    make_page();
    page_->show();
    QTest::keyClicks(feature_->widgets().search_edit, QStringLiteral("odd"));
    ASSERT_TRUE(feature_->widgets().search_timer->isActive());
    QTest::keyClick(feature_->widgets().search_edit, Qt::Key_Return);
    EXPECT_EQ(feature_->snapshot().search_seq, 1);
    EXPECT_FALSE(feature_->widgets().search_timer->isActive());
    ASSERT_TRUE(wait_for([&] { return settled(); }));
    EXPECT_EQ(feature_->snapshot().search_seq, 1);
}

// The type filter applies at once; while its file cannot be written the user
// is told once, and again after a save of it has worked in between.
TEST_F(SearchFlow, ATypeChoiceThatCannotBeSavedIsToldOnceAndStillFilters)
{
    make_page();
    QStringList boxes;
    set_dialog_answer_hook([&](QDialog& d) {
        if (auto* box = qobject_cast<QMessageBox*>(&d))
            boxes << box->windowTitle() + QLatin1Char('|') + box->text();
        d.reject();
    });
    const auto fail_writes = [] {
        _set_atomic_write_fault([](AtomicWriteStep step) { return step == AtomicWriteStep::rename ? ENOSPC : 0; });
    };
    const QString file = data_.path() + "/file_search_settings.json";
    fail_writes();
    feature_->widgets().search_type_combo->setCurrentIndex(1);
    feature_->widgets().search_type_combo->setCurrentIndex(2);
    test::settle_saves();
    _set_atomic_write_fault({});
    EXPECT_EQ(feature_->snapshot().query_kind_index, 2);
    EXPECT_EQ(load_json(file)["type_filter"], 0);
    ASSERT_EQ(boxes.size(), 1) << boxes.join('\n').toStdString();
    EXPECT_TRUE(boxes[0].startsWith(
        QStringLiteral("设置未保存|「搜索文件类型」的更改未能保存到 file_search_settings.json：磁盘空间不足")))
        << boxes[0].toStdString();

    feature_->widgets().search_type_combo->setCurrentIndex(3);
    test::settle_saves();
    EXPECT_EQ(load_json(file)["type_filter"], 3);
    fail_writes();
    feature_->widgets().search_type_combo->setCurrentIndex(1);
    test::settle_saves();
    _set_atomic_write_fault({});
    EXPECT_EQ(boxes.size(), 2);
    // A save that works forgets the told failure, which would otherwise hold
    // back the box of this setting for the rest of the process.
    feature_->widgets().search_type_combo->setCurrentIndex(0);
    test::settle_saves();
    EXPECT_EQ(load_json(file)["type_filter"], 0);
    set_dialog_answer_hook({});
    ASSERT_TRUE(wait_for([&] { return settled(); }));
}

// A build that outlives the wait at the page's end keeps the store it writes
// through: the store goes once the build has ended, and with it the store's
// own threads (its edit writer here). None is left.
TEST_F(SearchFlow, AStoreABuildOutlivesThePagesEndWithGoesOnceTheBuildHasEnded)
{
    make_page();
    QPointer<FileBuildThread> build;
    std::shared_ptr<void> let_go;
    ASSERT_TRUE(search_with_held_build(build, let_go));
    // An edit behind the build starts the store's edit writer.
    feature_->file_index()->post_removal({root_ + QStringLiteral("/dir0/even_0.txt")});

    deferred_.clear(); // nothing the page deferred runs once it is gone
    feature_.reset();  // the held build outlives its wait
    ASSERT_FALSE(build.isNull());
    let_go.reset();
    EXPECT_TRUE(wait_for([&] { return build.isNull(); }, 30000));
    EXPECT_TRUE(wait_for([] { return _running_live_threads() == 0; }, 30000));
}

} // namespace
} // namespace brindle
