// The search flow over a real index in a temporary data folder: query
// start, progressive results while a root builds, stale work and the
// build watchdog.
#include "Calendar/core/data_paths.h"
#include "Calendar/core/json_io.h"
#include "Calendar/filesearch/file_search_feature.h"
#include "Calendar/filesearch/result_table.h"
#include "Calendar/filesearch/search_settings.h"
#include "search/file_build_thread.h"
#include "search/file_index_store.h"
#include "Calendar/core/sqlite_connection.h"
#include "support/keyed_single_shots.h"

#include <QHeaderView>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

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
        feature_->search_edit_->setText(text);
        feature_->search_timer_->stop();
        feature_->start_file_search();
    }
    QString status() const { return feature_->search_status_label_->text(); }
    bool wait_for(const std::function<bool()>& done, int ms = 20000) { return QTest::qWaitFor(done, ms); }
    bool settled() const { return status().startsWith(QStringLiteral("搜索完成")) && !feature_->_filter_in_flight(); }
    QStringList table_names() const
    {
        QStringList out;
        for (int r = 0; r < feature_->file_result_table_->rowCount(); ++r)
            out.append(feature_->file_result_table_->item(r, 0)->text());
        return out;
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
    EXPECT_EQ(feature_->file_result_table_->rowCount(), expected);
    EXPECT_TRUE(feature_->file_index()->is_ready(root_));
    EXPECT_GT(feature_->fs_index_elapsed_, 0.0);
    EXPECT_TRUE(wait_for([&] { return trims_ == 1; }));
    // Sorted by name once at the end, and the header says so.
    QStringList sorted = table_names();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(table_names(), sorted);
    const QHeaderView* header = feature_->file_result_table_->horizontalHeader();
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), 0);

    // Keywords alone change: no build, same roots, a new filter over the index.
    const qint64 build_seq = feature_->build_seq_;
    search_now(QStringLiteral("even_1998"));
    ASSERT_TRUE(wait_for([&] { return settled(); }));
    EXPECT_EQ(status(), QStringLiteral("搜索完成，共 1 条结果"));
    EXPECT_EQ(table_names(), QStringList({"even_1998.txt"}));
    EXPECT_EQ(feature_->build_seq_, build_seq);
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
        rows.push_back({QStringLiteral("part_%1.txt").arg(i), root_, 1, 1.0, false, root_ + QStringLiteral("/part_%1.txt").arg(i)});
    FileIndexStore::insert_batch(*conn, root_, true, rows);
    conn->commit();

    feature_->query_roots_ = {root_};
    feature_->query_keywords_ = {"part"};
    feature_->fs_pending_build_ = {root_};
    feature_->fs_index_start_ = feature_->wall_clock_();
    feature_->_on_index_partial_ready(root_, 0);
    ASSERT_TRUE(wait_for([&] { return status().startsWith(QStringLiteral("正在构建索引…已显示")); }));
    EXPECT_EQ(status(), QStringLiteral("正在构建索引…已显示 250 条匹配结果（构建完成后自动补齐）"));
    EXPECT_EQ(feature_->file_result_table_->rowCount(), 250);

    const qint64 count = FileIndexStore::finalize_root_build(*conn, rid, true);
    conn.reset();
    feature_->_on_index_root_finished(root_, count, 0, 1.5);
    ASSERT_TRUE(wait_for([&] { return settled(); })) << status().toStdString();
    EXPECT_EQ(status(), QStringLiteral("搜索完成，共 250 条结果（索引构建耗时 1.50 秒）"));
    EXPECT_FALSE(feature_->fs_index_elapsed_finalized_);
}

TEST_F(SearchFlow, SignalsOfAnOlderBuildAreDropped)
{
    make_page();
    feature_->build_seq_ = 5;
    feature_->fs_index_start_ = feature_->wall_clock_();
    feature_->query_roots_ = {root_};
    feature_->fs_pending_build_ = {root_};
    feature_->search_status_label_->setText("before");
    feature_->_on_build_progress(50000, 4);
    feature_->_on_index_partial_ready(root_, 4);
    feature_->_on_index_root_finished(root_, 10, 4, 2.0);
    EXPECT_EQ(status(), "before");
    EXPECT_TRUE(feature_->fs_partial_roots_.isEmpty());
    EXPECT_EQ(feature_->fs_pending_build_, QSet<QString>({root_}));
    EXPECT_FALSE(feature_->file_index()->is_ready(root_));
    feature_->_on_build_progress(1234567, 5);
    EXPECT_TRUE(status().startsWith(QStringLiteral("正在构建索引… 已扫描 1,234,567 个文件，已用 ")));
    // With no build generation yet nothing is stale.
    feature_->build_seq_ = 0;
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
    const qint64 first = feature_->build_seq_;
    search_now(QDir(other.path()).absolutePath() + " txt");
    EXPECT_GT(feature_->build_seq_, first);
    ASSERT_TRUE(wait_for([&] { return settled(); })) << status().toStdString();
    EXPECT_TRUE(status().startsWith(QStringLiteral("搜索完成，共 1 条结果"))) << status().toStdString();
    EXPECT_EQ(table_names(), QStringList({"only_here.txt"}));
}

TEST_F(SearchFlow, KeywordChangesDuringOneJobLeaveOneJobWithTheLast)
{
    make_page();
    search_now(QStringLiteral("txt"));
    ASSERT_TRUE(wait_for([&] { return settled(); }));
    const qint64 base = feature_->active_filter_seq_;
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
        ASSERT_TRUE(wait_for([&] { return feature_->filter_thread_->job_taken(); }, 20000));
        ASSERT_TRUE(feature_->_filter_in_flight());
        for (const char* text : {"odd", "even", "even_3"})
            search_now(QString::fromLatin1(text));
        EXPECT_EQ(feature_->active_filter_seq_, base + 1);
        ASSERT_TRUE(feature_->filter_pending_.has_value());
        EXPECT_EQ(feature_->filter_pending_->keywords, QStringList({"even_3"}));
        lock->rollback();
    }
    ASSERT_TRUE(wait_for([&] { return settled() && !feature_->filter_pending_; }));
    EXPECT_EQ(feature_->active_filter_seq_, base + 2);
    for (const QString& name : table_names())
        EXPECT_TRUE(name.startsWith(QStringLiteral("even_3"))) << name.toStdString();
    EXPECT_EQ(feature_->file_result_table_->rowCount(), 5 + 50);  // even 3x and 3xx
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
    ASSERT_TRUE(wait_for([&] { return !feature_->_filter_in_flight() && status().startsWith(QStringLiteral("搜索出错")); }))
        << status().toStdString();
    EXPECT_TRUE(status().contains(QStringLiteral("读取文件索引失败"))) << status().toStdString();
    EXPECT_TRUE(status().contains(QStringLiteral("files"))) << status().toStdString();  // the cause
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
    const qint64 seq = feature_->active_filter_seq_;
    const FileResultBatch old_rows = {{"old.txt", "/x", 1, 1.0, false, "/x/old.txt"}};
    feature_->filter_reset_pending_ = true;
    feature_->_on_filter_batch(old_rows, seq - 1);  // a finished job's late batch
    feature_->superseded_filter_seq_ = seq;
    feature_->_on_filter_batch(old_rows, seq);  // the batch of a job a waiting query replaced
    EXPECT_EQ(table_names(), QStringList({"odd_1999.txt"}));
    EXPECT_TRUE(feature_->filter_reset_pending_);
}

TEST_F(SearchFlow, WatchdogFreesTheRootsOfABuildThatDied)
{
    make_page();
    const QString second = root_ + "/dir1";
    feature_->query_roots_ = {root_, second};
    feature_->fs_pending_build_ = {root_, second};
    feature_->_fs_arm_build_watchdog();
    ASSERT_TRUE(feature_->fs_watchdog_timer_->isActive());
    feature_->_fs_watchdog_tick();
    EXPECT_TRUE(feature_->fs_pending_build_.isEmpty());
    EXPECT_TRUE(feature_->file_index()->is_ready(root_));
    EXPECT_TRUE(feature_->file_index()->is_ready(second));
    EXPECT_TRUE(feature_->fs_index_elapsed_finalized_);
    EXPECT_FALSE(feature_->fs_watchdog_timer_->isActive());
    EXPECT_FALSE(feature_->fs_watchdog_armed_);
    ASSERT_TRUE(wait_for([&] { return settled(); })) << status().toStdString();
}

TEST_F(SearchFlow, TypingStartsOneSearchAfterTheQuietTimeAndEnterAtOnce)
{
    make_page();
    page_->show();
    QTest::keyClick(feature_->search_edit_, Qt::Key_O);
    QTest::keyClick(feature_->search_edit_, Qt::Key_D);
    QTest::keyClick(feature_->search_edit_, Qt::Key_D);
    // Each key restarted the one quiet-time timer; nothing has started yet.
    EXPECT_TRUE(feature_->search_timer_->isActive());
    EXPECT_TRUE(feature_->search_timer_->isSingleShot());
    EXPECT_EQ(feature_->search_timer_->interval(), 450);
    EXPECT_EQ(feature_->search_seq_, 0);
    ASSERT_TRUE(wait_for([&] { return feature_->search_seq_ > 0; }, 5000));
    EXPECT_FALSE(feature_->search_timer_->isActive());  // nothing more to start
    EXPECT_EQ(feature_->search_seq_, 1);
    EXPECT_EQ(feature_->query_keywords_, QStringList({"odd"}));
    QTest::keyClick(feature_->search_edit_, Qt::Key_Return);
    EXPECT_EQ(feature_->search_seq_, 2);
    ASSERT_TRUE(wait_for([&] { return settled(); }));
}

} // namespace
} // namespace brindle
