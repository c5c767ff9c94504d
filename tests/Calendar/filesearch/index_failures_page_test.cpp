// The page over an index whose disk fills or whose file is damaged: the
// status names the cause, the list never shows a change the index refused,
// and the next search (or, for a damaged file, the page by itself) builds
// the index again so that it lists what the disk holds.
#include "Calendar/core/sqlite_connection.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/filesearch/change_reports.h"
#include "Calendar/filesearch/live_upkeep_fixture.h"
#include "Calendar/filesearch/result_actions.h"
#include "Calendar/filesearch/search_status_texts.h"
#include "search/fs_usn_monitor_thread.h"
#include "search/index_verify_thread.h"
#include "support/full_disk.h"
#include "support/own_disk.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QSignalSpy>

using brindle::test::FullDisk;
using brindle::test::OwnDisk;

namespace brindle {
namespace {

class IndexFailuresPage : public LivePage {
protected:
    void SetUp() override
    {
        FullDisk::install();
        LivePage::SetUp();
    }
    void TearDown() override
    {
        FullDisk::free();
        LivePage::TearDown();
    }
    // The row listing `name`, or -1.
    int row_of(const QString& name) const
    {
        const QStringList listed = names();
        return int(listed.indexOf(name));
    }
    QString db_path() const { return FileIndexStore::_db_path(FileIndexStore::_partition(root_)); }
    // The store's checkpoint after the build is done: the log is empty, so
    // every later write makes a file longer.
    bool log_folded()
    {
        return wait_for([&] {
            return !feature_->file_index()->has_running_threads()
                && feature_->file_index()->ckpt_state(FileIndexStore::_partition(root_)) == std::optional<bool>(false);
        });
    }
    // A page whose search built the root, its change monitor following and
    // its log folded back.
    void settle_a_followed_page()
    {
        make_page();
        search_settled(QStringLiteral("file_"));
        ASSERT_TRUE(monitor_follows());
        ASSERT_TRUE(log_folded());
    }
    // A search that builds the index, then the page closed as the program
    // ends, its log folded back.
    void search_and_close(const QString& text)
    {
        make_page();
        search_settled(text);
        ASSERT_TRUE(log_folded());
        feature_.reset();
        page_.reset();
        live_.clear(); // what the closed page left deferred never runs
    }
    // A built root whose index file (or the whole index folder) is removed,
    // searched again: true once that search has ended.
    bool search_a_removed_index(bool whole_folder = false)
    {
        make_page();
        search_settled(QStringLiteral("file_"));
        if (!monitor_follows() || !log_folded())
            return false;
        if (!(whole_folder ? QDir(file_index_dir()).removeRecursively() : QFile::remove(db_path())))
            return false;
        search_now(QStringLiteral("file_"));
        return search_ended();
    }
    bool search_ended()
    {
        return wait_for([&] {
            return !feature_->_filter_in_flight() && !feature_->build_thread()
                && !status().startsWith(QStringLiteral("正在"));
        });
    }
    QStringList sorted_names() const
    {
        QStringList listed = names();
        listed.sort();
        return listed;
    }
    // A build whose finishing steps fill the disk, with room back after:
    // true once the build and its search have ended.
    bool build_onto_a_filling_disk()
    {
        make_page();
        FileIndexStore::set_finishing_step_hook([](const char* step) {
            if (qstrcmp(step, "finalize_root_build.ix_files_kind") == 0)
                FullDisk::fill(file_index_dir());
        });
        search_now(QStringLiteral("file_"));
        const bool ended = wait_for([&] { return !feature_->build_thread() && !feature_->_filter_in_flight(); });
        FileIndexStore::set_finishing_step_hook({});
        FullDisk::free();
        return ended;
    }
};

// Changes the full disk refused are not listed, the status names the full
// disk and says the rows may be out of date, and with space back the next
// search builds the root again and lists what the disk holds.
TEST_F(IndexFailuresPage, ChangesAFullDiskRefusedAreToldAndTheNextSearchListsTheDisk)
{
    ASSERT_NO_FATAL_FAILURE(settle_a_followed_page());
    const QStringList before = names();

    FullDisk::fill(file_index_dir());
    for (int i = 0; i < 50; ++i)
        touch(QStringLiteral("dir1/file_late_%1.txt").arg(i));
    ASSERT_TRUE(wait_for([&] { return status().startsWith(QStringLiteral("更新索引失败：磁盘空间不足。")); }))
        << status().toStdString();
    EXPECT_TRUE(status().contains(QStringLiteral("可能不是最新的，再次搜索会重新建立索引")));
    QTest::qWait(500); // a change the monitor announced would be listed by now
    EXPECT_EQ(names(), before);
    EXPECT_FALSE(feature_->file_index()->is_ready(root_));

    FullDisk::free();
    search_settled(QStringLiteral("file_"));
    QStringList listed = names();
    listed.sort();
    EXPECT_EQ(listed, names_on_disk(QStringLiteral("file_")));
    EXPECT_TRUE(feature_->file_index()->is_ready(root_));
}

// A refusal reaches the page late, as a queued report does on a busy
// machine: one made for a build the root has since been built past (by
// 重建索引 or by the search after a refusal) is over, and the search that
// built it ends as it should; one for the build standing is told.
TEST_F(IndexFailuresPage, ARefusalOfAnEarlierBuildReportedLateLeavesTheRebuiltRootReady)
{
    make_page();
    search_settled(QStringLiteral("file_"));
    ASSERT_TRUE(monitor_follows());
    const QString key = FileIndexStore::_key(root_);
    const quint64 refused_build = feature_->file_index()->build_of(root_);
    feature_->start_file_search(true); // 重建索引
    ASSERT_TRUE(wait_for([&] { return settled(); })) << status().toStdString();
    ASSERT_NE(feature_->file_index()->build_of(root_), refused_build);
    const QString settled_line = status();

    // As the root's change monitor tells it.
    const auto tell_refusal = [&](quint64 build) {
        const QList<FsUsnMonitorThread*> monitors = feature_->findChildren<FsUsnMonitorThread*>();
        ASSERT_FALSE(monitors.isEmpty());
        emit monitors.front()->write_failed(key, QStringLiteral("磁盘空间不足"), build);
    };
    tell_refusal(refused_build);
    EXPECT_EQ(status(), settled_line);
    EXPECT_TRUE(feature_->file_index()->is_ready(root_));

    const quint64 told_build = feature_->file_index()->build_of(root_);
    tell_refusal(told_build);
    EXPECT_TRUE(status().startsWith(QStringLiteral("更新索引失败：磁盘空间不足。"))) << status().toStdString();
    EXPECT_FALSE(feature_->file_index()->is_ready(root_));

    // The next search builds the root again as it was told: a report of a
    // write made before that build is over too.
    search_settled(QStringLiteral("file_"));
    tell_refusal(told_build);
    EXPECT_TRUE(settled()) << status().toStdString();
    EXPECT_TRUE(feature_->file_index()->is_ready(root_));
}

// A search stores again the readiness of a root it finds built when the
// stored row differs (here its count): the full disk refusing that write is
// told, and the root is built at the next search.
TEST_F(IndexFailuresPage, AReadinessWriteTheDiskRefusesIsTold)
{
    hold_ = true; // no verification writes meanwhile
    make_page(false);
    search_settled(QStringLiteral("file_"));
    ASSERT_TRUE(log_folded());
    feature_.reset();
    page_.reset();
    {
        auto conn = SqliteConnection::open(db_path());
        conn->execute(QStringLiteral("UPDATE roots SET count=count+1"));
        conn->commit();
        conn->scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }

    make_page(false);
    FullDisk::fill(file_index_dir());
    search_now(QStringLiteral("file_"));
    ASSERT_TRUE(wait_for([&] { return status().startsWith(QStringLiteral("更新索引失败：磁盘空间不足。")); }))
        << status().toStdString();
    EXPECT_FALSE(feature_->file_index()->is_ready(root_));

    FullDisk::free();
    search_settled(QStringLiteral("file_"));
    EXPECT_TRUE(feature_->file_index()->is_ready(root_));
}

// A whole index found at start on a full disk is searched as it stands,
// and verified: the disk matches it, so nothing needs writing and nothing
// is refused.
TEST_F(IndexFailuresPage, AWholeIndexOnAFullDiskIsSearchedAndVerifiedWithNothingRefused)
{
    ASSERT_NO_FATAL_FAILURE(search_and_close(QStringLiteral("file_")));

    make_page();
    FullDisk::fill(file_index_dir());
    search_settled(QStringLiteral("file_"));
    QSignalSpy verified(feature_->_get_verify_worker(), &IndexVerifyThread::verify_finished);
    feature_->_start_index_verify();
    ASSERT_TRUE(verified.wait(20000));
    ASSERT_TRUE(wait_for([&] { return !feature_->file_index()->has_running_threads(); }));
    QCoreApplication::processEvents(); // a refusal the readiness write queued
    EXPECT_TRUE(settled()) << status().toStdString();
    EXPECT_TRUE(feature_->file_index()->is_ready(root_));
    QStringList listed = names();
    listed.sort();
    EXPECT_EQ(listed, names_on_disk(QStringLiteral("file_")));
    // The entry took the stored row's id and count instead of writing them.
    const std::optional<RootMeta> entry = feature_->file_index()->meta_of(root_);
    ASSERT_TRUE(entry.has_value());
    EXPECT_TRUE(entry->id.has_value());
    EXPECT_EQ(entry->count, feature_->file_index()->count_files(root_));
}

// The user's rename and delete from the list happen on disk though the full
// disk refuses to record them in the index: the line says both, the root is
// no longer taken as ready, and the next search with room lists the disk.
TEST_F(IndexFailuresPage, ARenameAndADeleteTheIndexRefusesAreToldAndBuiltAgain)
{
    make_page();
    search_settled(QStringLiteral("file_"));
    ASSERT_TRUE(log_folded());
    ResultTable* table = feature_->widgets().file_result_table;
    ResultActions& actions = *feature_->widgets().result_actions;
    trash_by_removal_and_agree();
    FullDisk::fill(file_index_dir());

    const int renamed_row = row_of(QStringLiteral("file_0.txt"));
    ASSERT_GE(renamed_row, 0);
    table->item(renamed_row, 0)->setText(QStringLiteral("renamed_0.txt"));
    ASSERT_TRUE(test::file_ops_done(*feature_));
    EXPECT_TRUE(QFile::exists(root_ + "/dir0/renamed_0.txt"));
    // The index's refusal comes once its edit writer met the full disk.
    ASSERT_TRUE(wait_for([&] {
        return status().startsWith(QStringLiteral("已重命名：renamed_0.txt（更新索引失败：磁盘空间不足，"));
    })) << status().toStdString();
    EXPECT_FALSE(feature_->file_index()->is_ready(root_));

    const int deleted_row = row_of(QStringLiteral("file_101.txt"));
    ASSERT_GE(deleted_row, 0);
    table->setCurrentCell(deleted_row, 1);
    table->selectRow(deleted_row);
    actions._delete_selected();
    ASSERT_TRUE(test::file_ops_done(*feature_));
    set_dialog_answer_hook({});
    EXPECT_FALSE(QFile::exists(root_ + "/dir1/file_101.txt"));
    ASSERT_TRUE(wait_for([&] { return status().contains(QStringLiteral("（更新索引失败：磁盘空间不足，")); }))
        << status().toStdString();
    EXPECT_TRUE(status().startsWith(QStringLiteral("已删除 1 项")));
    EXPECT_EQ(row_of(QStringLiteral("file_101.txt")), -1);
    QTest::qWait(500); // the monitor meets the same full disk meanwhile: the line stays the user's
    EXPECT_TRUE(status().startsWith(QStringLiteral("已删除 1 项"))) << status().toStdString();

    FullDisk::free();
    search_settled(QStringLiteral("file_"));
    QStringList listed = names();
    listed.sort();
    EXPECT_EQ(listed, names_on_disk(QStringLiteral("file_")));
    EXPECT_EQ(indexed_names(QStringLiteral("renamed_")), QStringList{QStringLiteral("renamed_0.txt")});
}

// An index file removed while the program runs: the search says the index
// cannot be opened or is gone, and the next one builds it again.
TEST_F(IndexFailuresPage, ARemovedIndexFileIsToldAsGoneAndBuiltAgain)
{
    ASSERT_TRUE(search_a_removed_index());
    EXPECT_TRUE(status().contains(QStringLiteral("（索引文件无法打开或已不存在）"))) << status().toStdString();

    search_settled(QStringLiteral("file_"));
    QStringList listed = names();
    listed.sort();
    EXPECT_EQ(listed, names_on_disk(QStringLiteral("file_")));
    EXPECT_TRUE(feature_->file_index()->is_ready(root_));
}

// The index folder removed while the program runs: the search says the
// index is gone, and the next one makes the folder again and builds it.
TEST_F(IndexFailuresPage, ARemovedIndexFolderIsMadeAgainAndBuilt)
{
    ASSERT_TRUE(search_a_removed_index(true));
    EXPECT_TRUE(status().contains(QStringLiteral("（索引文件无法打开或已不存在）"))) << status().toStdString();

    search_settled(QStringLiteral("file_"));
    EXPECT_EQ(sorted_names(), names_on_disk(QStringLiteral("file_")));
    EXPECT_TRUE(feature_->file_index()->is_ready(root_));
}

// The index file (or its whole folder) removed while the change monitor
// follows, then a file made: the monitor makes the file anew with that one
// change. The root is built again and the search lists what the disk holds;
// no line ever says the search or the update is done while the root is not
// whole, as "搜索完成，共 0 条结果" did.
TEST_F(IndexFailuresPage, AnIndexRemovedUnderTheMonitorIsBuiltAgainNeverAnEmptySuccess)
{
    for (const bool whole_folder : {false, true}) {
        SCOPED_TRACE(whole_folder ? "whole folder" : "file alone");
        ASSERT_TRUE(QDir(file_index_dir()).removeRecursively()); // each case builds its own
        make_page();
        search_settled(QStringLiteral("file_"));
        ASSERT_TRUE(monitor_follows());
        ASSERT_TRUE(log_folded());
        ASSERT_TRUE(whole_folder ? QDir(file_index_dir()).removeRecursively() : QFile::remove(db_path()));
        // The monitor lets go of the removed file at its next turn: the
        // change then makes the file anew, not a refused write.
        ASSERT_TRUE(wait_for([&] { return !feature_->file_index()->is_held(db_path()); }));

        // Done lines said while the root was not whole; the one shown before
        // the removal stands until the page hears of the change.
        const QString before = status();
        QStringList claimed;
        const auto watch = [&] {
            const QString line = status();
            if ((line.startsWith(QStringLiteral("搜索完成")) || line.startsWith(QStringLiteral("已实时更新索引")))
                && line != before && !feature_->file_index()->is_ready(root_) && !claimed.contains(line))
                claimed.append(line);
        };
        const QString made = QStringLiteral("dir2/file_made_%1.txt").arg(whole_folder ? "b" : "a");
        test::ChangeReports reports(*feature_);
        touch(made);
        // The page hears of the change from the monitor, or, when a build of
        // the root began first (the file made anew by another writer), from
        // that build, which takes the change the monitor held for it.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                watch();
                return QFileInfo::exists(db_path())
                    && (reports.await({root_ + "/" + made}, 0)
                        || (feature_->file_index()->is_ready(root_) && test::page_quiet(*feature_)
                            && indexed_names(QFileInfo(made).baseName()).size() == 1));
            },
            30000))
            << reports.heard().toStdString();

        search_now(QStringLiteral("file_"));
        ASSERT_TRUE(wait_for([&] {
            watch();
            return settled();
        })) << status().toStdString();
        EXPECT_TRUE(feature_->file_index()->is_ready(root_));
        EXPECT_EQ(sorted_names(), names_on_disk(QStringLiteral("file_")));
        EXPECT_EQ(status_total(), names_on_disk(QStringLiteral("file_")).size()) << status().toStdString();
        EXPECT_TRUE(claimed.isEmpty()) << claimed.join(QStringLiteral(" | ")).toStdString();
        feature_.reset();
        page_.reset();
        live_.clear();
    }
}

// A whole index whose disk fills: the change it refuses leaves its rows as
// they are. Every search meanwhile lists them, saying how many and that
// they may be out of date, never that a build runs when none does, and
// the file is never started anew; with room again the root is built.
TEST_F(IndexFailuresPage, AWholeIndexAFullDiskRefusesAChangeOfStaysListed)
{
    ASSERT_NO_FATAL_FAILURE(settle_a_followed_page());
    const QStringList before = sorted_names();

    FullDisk::fill(file_index_dir());
    touch(QStringLiteral("dir1/file_late.txt"));
    ASSERT_TRUE(wait_for([&] { return status().startsWith(QStringLiteral("更新索引失败：磁盘空间不足。")); }))
        << status().toStdString();
    for (int search = 0; search < 2; ++search) {
        search_now(QStringLiteral("file_"));
        ASSERT_TRUE(search_ended()) << status().toStdString();
        EXPECT_EQ(sorted_names(), before) << "search " << search;
        EXPECT_EQ(status(), _update_failed_text(QStringLiteral("磁盘空间不足"), int(before.size())));
    }

    FullDisk::free();
    search_settled(QStringLiteral("file_"));
    EXPECT_EQ(sorted_names(), names_on_disk(QStringLiteral("file_")));
}

// A whole index on a disk mounted read-only: a change it refuses is said
// as the disk being read-only, with no rebuild promised, and the searches
// after it list the rows as they stand without trying a build, until the
// disk takes writes again.
TEST_F(IndexFailuresPage, AWholeIndexOnAReadOnlyDiskStaysListedAndSaysSo)
{
    QDir().mkpath(file_index_dir());
    const OwnDisk disk(file_index_dir(), QStringLiteral("8m"));
    if (!disk.mounted())
        GTEST_SKIP() << "this process may not mount a file system of its own";
    ASSERT_NO_FATAL_FAILURE(search_and_close(QStringLiteral("file_")));
    ASSERT_TRUE(disk.remount(QStringLiteral("ro")));

    const QStringList before = names_on_disk(QStringLiteral("file_"));
    make_page();
    search_now(QStringLiteral("file_"));
    ASSERT_TRUE(search_ended()) << status().toStdString();
    EXPECT_EQ(sorted_names(), before);
    touch(QStringLiteral("dir1/file_late.txt"));
    const QString line = _update_failed_text(QStringLiteral("索引所在磁盘为只读"), int(before.size()));
    ASSERT_TRUE(wait_for([&] { return status() == line; })) << status().toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("重新建立索引")));
    for (int search = 0; search < 2; ++search) {
        search_now(QStringLiteral("file_"));
        EXPECT_FALSE(feature_->build_thread()) << "search " << search;
        ASSERT_TRUE(search_ended()) << status().toStdString();
        EXPECT_EQ(sorted_names(), before) << "search " << search;
        EXPECT_EQ(status(), line);
    }
    // 重建索引 could remove nothing there: the rows stay, and the line says why.
    set_dialog_answer_hook([](QDialog& dialog) {
        auto& box = static_cast<QMessageBox&>(dialog);
        box.button(QMessageBox::Yes)->click();
    });
    feature_->_fs_rebuild_index();
    set_dialog_answer_hook({});
    ASSERT_TRUE(wait_for([&] { return !feature_->snapshot().index_reset_pending; }));
    ASSERT_TRUE(search_ended()) << status().toStdString();
    EXPECT_EQ(sorted_names(), before);
    EXPECT_EQ(status(), line);

    // Writable again, the next search builds the root and lists the disk.
    ASSERT_TRUE(disk.remount(QStringLiteral("rw")));
    search_settled(QStringLiteral("file_"));
    EXPECT_EQ(sorted_names(), names_on_disk(QStringLiteral("file_")));
    feature_.reset();
    page_.reset();
}

// A change the monitor follows after a search could not read the index
// leaves that failure on the line with its cause: the line never reads as
// current rows, nor as a build under way when none runs.
TEST_F(IndexFailuresPage, AChangeAfterAFailedReadKeepsTheFailureTold)
{
    ASSERT_TRUE(search_a_removed_index());
    ASSERT_TRUE(status().contains(QStringLiteral("（索引文件无法打开或已不存在）"))) << status().toStdString();

    test::ChangeReports reports(*feature_);
    touch(QStringLiteral("dir1/file_late.txt"));
    ASSERT_TRUE(reports.await({root_ + "/dir1/file_late.txt"})) << reports.heard().toStdString();
    const QString line = status();
    EXPECT_TRUE(line.contains(QStringLiteral("失败"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("可能不")) && line.contains(QStringLiteral("条结果可能")))
        << line.toStdString();
    EXPECT_FALSE(line.startsWith(QStringLiteral("已实时更新索引")) || line.startsWith(QStringLiteral("搜索完成")))
        << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("仍在建立索引"))) << line.toStdString();
}

// A build whose finishing steps meet the full disk is never "搜索完成": the
// line names the cause, and the next search with room builds it whole.
TEST_F(IndexFailuresPage, ABuildTheDiskFillsUnderIsToldAndBuiltAgain)
{
    ASSERT_TRUE(build_onto_a_filling_disk());
    EXPECT_TRUE(status().startsWith(QStringLiteral("建立索引失败：磁盘空间不足。"))) << status().toStdString();
    EXPECT_FALSE(feature_->file_index()->is_ready(root_));

    search_settled(QStringLiteral("file_"));
    EXPECT_EQ(names().size(), names_on_disk(QStringLiteral("file_")).size());
}

// A change shown after a build the full disk ended keeps the build's
// failure on the line, saying the rows may be incomplete.
TEST_F(IndexFailuresPage, AChangeAfterAFailedBuildKeepsTheFailureTold)
{
    ASSERT_TRUE(build_onto_a_filling_disk());
    ASSERT_TRUE(status().startsWith(QStringLiteral("建立索引失败：磁盘空间不足。"))) << status().toStdString();

    // The change as a monitor reports it, once written into the index.
    const QString added = root_ + "/dir1/file_late.txt";
    touch(QStringLiteral("dir1/file_late.txt"));
    feature_->stage({.pending_usn = UsnChangeBatch{{"add", added, std::nullopt, false, 1, 1.0}}});
    feature_->_fs_apply_usn_partial();
    ASSERT_TRUE(wait_for([&] { return test::page_quiet(*feature_); }));
    EXPECT_EQ(status(), _build_failed_text(QStringLiteral("磁盘空间不足"), int(names().size())));
}

// An index damaged in its middle between two runs (its file table) is found
// by the search, set aside and built again without the user asking.
TEST_F(IndexFailuresPage, AnIndexDamagedInTheMiddleIsBuiltAgainByItself)
{
    for (int i = 0; i < 3000; ++i)
        touch(QStringLiteral("bulk%1/filler_with_a_long_name_%2.txt").arg(i % 30).arg(i));
    ASSERT_NO_FATAL_FAILURE(search_and_close(QStringLiteral("filler")));
    qint64 at = 0;
    {
        // From the top of the file table, well past the header.
        auto conn = SqliteConnection::open(db_path());
        at = (conn->scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name='files'"))->toLongLong() - 1)
            * conn->scalar(QStringLiteral("PRAGMA page_size"))->toLongLong();
    }
    {
        QFile db(db_path());
        ASSERT_TRUE(db.open(QIODevice::ReadWrite));
        ASSERT_GT(at, 0);
        ASSERT_GT(db.size(), at + 40960);
        db.seek(at);
        db.write(QByteArray(40960, '\x5a'));
    }
    make_page();
    feature_->widgets().search_edit->setText(QStringLiteral("filler"));
    feature_->widgets().search_timer->stop();
    feature_->start_file_search();
    ASSERT_TRUE(wait_for([&] { return settled() && names().size() == 1000; }, 60000)) << status().toStdString();
    EXPECT_TRUE(feature_->file_index()->is_ready(root_));
    QFile log(data_.path() + "/crash.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("set aside for a rebuild"));
}

} // namespace
} // namespace brindle
