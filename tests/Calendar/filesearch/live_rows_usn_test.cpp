// Results that follow the disk: single-row edits, the change queue and its
// application, and the monitor and watcher paths end to end on a real tree.
#include "Calendar/filesearch/change_reports.h"
#include "Calendar/filesearch/file_search_constants.h"
#include "Calendar/search_support/search_constants.h"
#include "live_upkeep_fixture.h"
#include "search/fs_usn_monitor_thread.h"

#include <QFileSystemWatcher>
#include <QHeaderView>

namespace brindle {
namespace {

using LiveRows = LivePage;

UsnChangeRecord rec(const char* kind, const QString& full, qint64 size = 1, bool is_dir = false)
{
    return UsnChangeRecord{QString::fromLatin1(kind), full, std::nullopt, is_dir, size, 1700000000.0};
}

TEST_F(LiveRows, RowMatchingIsCaseFreeAndOfEveryKeywordAndTheKind)
{
    make_page();
    FileSearchFeature& f = *feature_;
    struct Case {
        QStringList keywords;
        std::optional<int> kind;
        const char* name;
        int name_kind;
        bool match;
    } cases[] = {
        {{}, std::nullopt, "anything.bin", KIND_OTHER, true},
        {{"REP", "2024"}, std::nullopt, "annual_report-2024.PDF", KIND_PDF, true},
        {{"REP", "2024"}, std::nullopt, "report.pdf", KIND_PDF, false},
        {{"data"}, KIND_FOLDER, "data.txt", KIND_OTHER, false},
        {{"data"}, KIND_FOLDER, "Data", KIND_FOLDER, true},
    };
    for (const Case& c : cases) {
        f.stage({.query_keywords = c.keywords, .query_kind = c.kind});
        EXPECT_EQ(f._fs_row_matches(QString::fromLatin1(c.name), c.name_kind), c.match) << c.name;
    }
}

TEST_F(LiveRows, AddRefreshesAnExistingRowAndRespectsTheLimitRemoveTakesTheSubtree)
{
    make_page();
    FileSearchFeature& f = *feature_;
    f.stage({.query_roots = QStringList{root_}});
    ASSERT_TRUE(f._fs_add_row(root_ + "/A/x.txt", false, 10, 1700000000.0));
    ASSERT_TRUE(f._fs_add_row(root_ + "/A", true, 0, 1700000000.0));
    ASSERT_TRUE(f._fs_add_row(root_ + "/A/sub/y.txt", false, 20, 1700000000.0));
    ASSERT_TRUE(f._fs_add_row(root_ + "/AB/z.txt", false, 30, 1700000000.0));
    EXPECT_EQ(f.snapshot().display_count, 4);
    EXPECT_EQ(f.snapshot().search_total, 4);

    // The same path again only refreshes size and time of its row.
    EXPECT_FALSE(f._fs_add_row(root_ + "/A/x.txt", false, 2048, 1700000100.0));
    ASSERT_EQ(f.widgets().file_result_table->rowCount(), 4);
    const int row = f._fs_row_of(root_ + "/A/x.txt");
    ASSERT_EQ(row, 0);
    EXPECT_EQ(f.widgets().file_result_table->item(row, 2)->text(), QStringLiteral("2.0 KB"));
    EXPECT_EQ(f.widgets().file_result_table->item(row, 2)->data(SORT_ROLE).toLongLong(), 2048);
    EXPECT_EQ(f.snapshot().result_rows, 4);
    EXPECT_EQ(f.widgets().file_result_table->item(3, 1)->text(), root_ + "/AB");
    EXPECT_TRUE(f.widgets().file_result_table->item(3, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(f.widgets().file_result_table->item(3, 2)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(f._fs_row_of(QString()), -1);

    // Removing the folder takes its subtree but not the sibling with a longer name.
    EXPECT_EQ(f._fs_remove_row(root_ + "/A", true), 3);
    EXPECT_EQ(names(), QStringList({"z.txt"}));
    EXPECT_EQ(f.snapshot().display_count, 1);
    EXPECT_EQ(f._fs_remove_row(root_ + "/nothing", true), 0);
    EXPECT_EQ(f._fs_remove_row(QString(), true), 0);

    f.stage({.max_display_rows = 1});
    EXPECT_FALSE(f._fs_add_row(root_ + "/new.txt", false, 1, 1.0));
    EXPECT_EQ(f.snapshot().search_total, 1);
}

TEST_F(LiveRows, OnePassAppliesEachPathOnceWithItsLastRecord)
{
    make_page();
    FileSearchFeature& f = *feature_;
    f.stage({.query_roots = QStringList{root_}});
    f.file_index()->mark_ready_mem(root_, false); // a root whose changes are followed is indexed
    ASSERT_TRUE(f._fs_add_row(root_ + "/keep.txt", false, 5, 1.0));
    ASSERT_TRUE(f._fs_add_row(root_ + "/again.txt", false, 5, 1.0));
    ASSERT_TRUE(f._fs_add_row(root_ + "/old", true, 0, 1.0));
    ASSERT_TRUE(f._fs_add_row(root_ + "/old/in.txt", false, 5, 1.0));
    ASSERT_TRUE(f._fs_add_row(root_ + "/older.txt", false, 5, 1.0));
    f.stage({.pending_usn = UsnChangeBatch{
                 rec("remove", root_ + "/old", 0, true),
                 rec("add", root_ + "/brief.txt"),
                 rec("add", root_ + "/brief.txt", 2),
                 rec("remove", root_ + "/brief.txt"),
                 rec("remove", root_ + "/again.txt"),
                 rec("add", root_ + "/again.txt", 4096),
                 rec("add", QString()),
                 rec("add", root_ + "/fresh.txt", 7),
             }});
    f._fs_apply_usn_partial();
    EXPECT_EQ(f.snapshot().pending_usn, 0u);
    QStringList got = names();
    got.sort();
    EXPECT_EQ(got, QStringList({"again.txt", "fresh.txt", "keep.txt", "older.txt"}));
    EXPECT_EQ(f.widgets().file_result_table->item(f._fs_row_of(root_ + "/again.txt"), 2)->text(),
              QStringLiteral("4.0 KB"));
    EXPECT_EQ(status(), QStringLiteral("已实时更新索引（共 4 条结果）"));
    EXPECT_FALSE(f.snapshot().table_frozen);
}

TEST_F(LiveRows, APassWaitsForAFilterJobAndKeepsTheQueueWhileHiddenOrParked)
{
    make_page();
    FileSearchFeature& f = *feature_;
    f.stage({.query_roots = QStringList{root_}});
    f.stage({.pending_usn = UsnChangeBatch{rec("add", root_ + "/x.txt")}});
    page_shown_ = false;
    f._fs_apply_usn_partial();
    EXPECT_EQ(f.snapshot().pending_usn, 1u);
    EXPECT_FALSE(f.widgets().fs_usn_apply_timer->isActive());
    page_shown_ = true;
    f.stage({.parked = true});
    f._fs_apply_usn_partial();
    EXPECT_EQ(f.snapshot().pending_usn, 1u);
    f.stage({.parked = false});
    // An outer refresh pass holds the table: the pass neither freezes nor thaws it.
    f._fs_table_freeze();
    f._fs_apply_usn_partial();
    EXPECT_EQ(f.snapshot().pending_usn, 0u);
    EXPECT_TRUE(f.widgets().file_result_table->updates_frozen());
    EXPECT_FALSE(f.widgets().file_result_table->updatesEnabled());
    f._fs_table_thaw();
    EXPECT_EQ(names(), QStringList({"x.txt"}));
}

TEST_F(LiveRows, IntakeQueuesUpTo1500AndRefilterBeyondOnRescanAndOnBulk)
{
    make_page();
    search_settled(QString());
    FileSearchFeature& f = *feature_;
    auto batch = [&](int n) {
        UsnChangeBatch b;
        for (int i = 0; i < n; ++i)
            b.push_back(rec("add", root_ + QStringLiteral("/q%1.txt").arg(i)));
        return b;
    };
    const qint64 seq = f.snapshot().active_filter_seq;
    f._on_usn_results({});
    EXPECT_FALSE(f.widgets().fs_usn_apply_timer->isActive());
    f._on_usn_results(batch(1000));
    f._on_usn_results(batch(500));
    EXPECT_EQ(f.snapshot().pending_usn, 1500u);
    EXPECT_TRUE(f.widgets().fs_usn_apply_timer->isActive());
    EXPECT_EQ(f.snapshot().active_filter_seq, seq);
    f._on_usn_results(batch(1));
    EXPECT_EQ(f.snapshot().pending_usn, 0u);
    EXPECT_EQ(f.snapshot().active_filter_seq, seq + 1); // one refresh job instead
    ASSERT_TRUE(wait_for([&] { return !f._filter_in_flight(); }));

    f._on_usn_results(batch(200));
    UsnChangeBatch mixed = batch(3);
    mixed.push_back(rec("rescan", root_ + "/moved", 0, true));
    f._on_usn_results(mixed);
    EXPECT_EQ(f.snapshot().pending_usn, 0u);
    EXPECT_EQ(f.snapshot().active_filter_seq, seq + 2);
    ASSERT_TRUE(wait_for([&] { return !f._filter_in_flight(); }));

    f._on_usn_results(batch(700));
    f._on_usn_bulk();
    EXPECT_EQ(f.snapshot().pending_usn, 0u);
    EXPECT_EQ(f.snapshot().active_filter_seq, seq + 3);
}

TEST_F(LiveRows, CreatesRenamesAndDeletesDeepInTheTreeReachTheRowsThroughTheMonitor)
{
    make_page();
    search_settled(QStringLiteral("live"));
    FileSearchFeature& f = *feature_;
    ASSERT_EQ(f.snapshot().usn_monitors, 1);
    EXPECT_TRUE(names().isEmpty());
    ASSERT_TRUE(wait_for([&] { return f.snapshot().usn_monitors_watching == 1; }, 5000));

    touch(QStringLiteral("a/b/c/d/live_one.txt"));
    ASSERT_TRUE(wait_for([&] { return names().contains("live_one.txt"); }, 5000));
    ASSERT_TRUE(QFile::rename(root_ + "/a/b/c/d/live_one.txt", root_ + "/a/b/c/d/live_two.txt"));
    ASSERT_TRUE(wait_for([&] { return names() == QStringList({"live_two.txt"}); }, 5000))
        << names().join(',').toStdString();
    ASSERT_TRUE(QFile::remove(root_ + "/a/b/c/d/live_two.txt"));
    ASSERT_TRUE(wait_for([&] { return names().isEmpty(); }, 5000));
    // A new folder tree lands whole (a rescan refilters from the index).
    touch(QStringLiteral("a/new/deeper/live_three.txt"));
    ASSERT_TRUE(wait_for([&] { return names().contains("live_three.txt"); }, 5000));
}

// Files made, removed and renamed, and a folder made and filled, while a
// rebuild finishes the rows its walk listed are listed as the disk holds
// them when it says it is done: no later change or check has to find them.
TEST_F(LiveRows, ChangesMadeWhileARebuildEndsAreListedWhenItIsDone)
{
    touch(QStringLiteral("dir2/late_gone.txt"));
    touch(QStringLiteral("dir3/late_old.txt"));
    make_page();
    search_settled(QStringLiteral("late_"));
    ASSERT_EQ(names().size(), 2);
    std::atomic<bool> changed{false};
    FileIndexStore::set_finishing_step_hook([&](const char*) {
        if (changed.exchange(true))
            return;
        touch(QStringLiteral("dir1/late_new.txt"));
        QFile::remove(root_ + "/dir2/late_gone.txt");
        QFile::rename(root_ + "/dir3/late_old.txt", root_ + "/dir3/late_renamed.txt");
        touch(QStringLiteral("late_folder/inner/late_inside.txt"));
    });
    feature_->start_file_search(true);
    ASSERT_TRUE(wait_for([&] { return changed.load() && settled(); })) << status().toStdString();
    FileIndexStore::set_finishing_step_hook({});
    QStringList listed = names();
    listed.sort();
    EXPECT_EQ(listed, names_on_disk(QStringLiteral("late_")));
    EXPECT_EQ(indexed_names(QStringLiteral("late_")), names_on_disk(QStringLiteral("late_")));
}

TEST_F(LiveRows, AFailedMonitorLogsTheFallbackAndTheWatcherCarriesTheChanges)
{
    make_page(false);
    search_settled(QStringLiteral("live"));
    FileSearchFeature& f = *feature_;
    // The monitor fails at once: its drive leaves the map and its roots are watched.
    ASSERT_TRUE(
        wait_for([&] { return f.snapshot().usn_monitors == 0 && f.widgets().fs_watcher->directories().size() > 5; }));
    QFile log(data_.path() + "/crash.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("\n[USN fallback] usn init: ")));
    EXPECT_TRUE(f.widgets().fs_watcher->directories().contains(root_ + "/a/b/c/d"));

    touch(QStringLiteral("a/b/c/d/live_w.txt"));
    ASSERT_TRUE(wait_for([&] { return names().contains("live_w.txt"); }, 5000));
    ASSERT_TRUE(QFile::rename(root_ + "/a/b/c/d/live_w.txt", root_ + "/a/b/c/live_v.txt"));
    ASSERT_TRUE(wait_for([&] { return names() == QStringList({"live_v.txt"}); }, 5000));
    ASSERT_TRUE(QFile::remove(root_ + "/a/b/c/live_v.txt"));
    ASSERT_TRUE(wait_for([&] { return names().isEmpty(); }, 5000));
}

// Waits until the status shows the number `find` gives for `keyword`.
#define EXPECT_STATUS_COUNTS_AS_FIND(keyword)                                                                          \
    do {                                                                                                               \
        const int on_disk = int(names_on_disk(QStringLiteral(keyword)).size());                                        \
        EXPECT_TRUE(wait_for([&] { return !feature_->_filter_in_flight() && status_total() == on_disk; }, 30000))      \
            << "find: " << on_disk << ", status: " << status().toStdString();                                          \
    } while (0)

TEST_F(LiveRows, ACappedListCountsEveryMatchAndKeepsCountingLiveChanges)
{
    for (int d = 0; d < 6; ++d)
        for (int i = 0; i < 1100; ++i)
            touch(QStringLiteral("cap%1/cap_%2.txt").arg(d).arg(i));
    make_page();
    search_settled(QStringLiteral("cap_"));
    FileSearchFeature& f = *feature_;
    EXPECT_EQ(f.widgets().file_result_table->rowCount(), 1000);
    EXPECT_TRUE(status().startsWith(QStringLiteral("搜索完成，共 6600 条结果"))) << status().toStdString();
    EXPECT_TRUE(status().endsWith(QStringLiteral("（为保护内存仅显示前 1000 条，请用更精确的关键字缩小范围）")));
    ASSERT_TRUE(monitor_follows());

    // Added, removed and renamed, shown or not.
    for (int i = 0; i < 300; ++i)
        touch(QStringLiteral("cap0/cap_live_%1.txt").arg(i));
    for (int d = 0; d < 6; ++d)
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(QFile::remove(root_ + QStringLiteral("/cap%1/cap_%2.txt").arg(d).arg(i)));
    for (int i = 100; i < 150; ++i)
        ASSERT_TRUE(QFile::rename(root_ + QStringLiteral("/cap5/cap_%1.txt").arg(i),
                                  root_ + QStringLiteral("/cap5/other_%1.txt").arg(i)));
    EXPECT_STATUS_COUNTS_AS_FIND("cap_");
    EXPECT_EQ(status_total(), 6600 + 300 - 240 - 50);
    // A removed folder takes its matches with it.
    ASSERT_TRUE(QDir(root_ + "/cap3").removeRecursively());
    EXPECT_STATUS_COUNTS_AS_FIND("cap_");
    EXPECT_EQ(f.widgets().file_result_table->rowCount(), 1000);
}

TEST_F(LiveRows, LiveAdditionsBeyondTheRowLimitAndRenamesInPlaceKeepTheCount)
{
    make_page();
    search_settled(QStringLiteral("file_"));
    FileSearchFeature& f = *feature_;
    ASSERT_EQ(status_total(), 100);
    ASSERT_TRUE(monitor_follows());
    for (int i = 0; i < 3000; ++i)
        touch(QStringLiteral("dir%1/file_live_%2.txt").arg(i % 5).arg(i));
    EXPECT_STATUS_COUNTS_AS_FIND("file_");
    EXPECT_EQ(status_total(), 3100);
    EXPECT_EQ(f.widgets().file_result_table->rowCount(), 1000);

    // A row renamed in place keeps its place in the count. Late reports of
    // the burst may follow the search and tell their update in the status.
    search_now(QStringLiteral("file_1"));
    const int before = int(names_on_disk(QStringLiteral("file_1")).size());
    ASSERT_TRUE(wait_for([&] { return !f.build_thread() && !f._filter_in_flight() && status_total() == before; }))
        << status().toStdString();
    const int row = f._fs_row_of(root_ + "/dir0/file_1.txt");
    ASSERT_GE(row, 0);
    const qint64 filter_before = f.snapshot().active_filter_seq;
    f.widgets().file_result_table->item(row, 0)->setText(QStringLiteral("file_1_renamed.txt"));
    ASSERT_TRUE(test::file_ops_done(f));
    ASSERT_TRUE(QFileInfo::exists(root_ + "/dir0/file_1_renamed.txt"));
    // The monitor's report of the rename updates the rows in place, or, when
    // it comes in one batch with late records of the burst above that touch
    // rows not shown, filters the list again; a filter pass that ended may
    // hand over to the next one queued, whose status line has no count yet.
    // On a loaded machine the rename's two halves can come in two reports,
    // the old name's removal first: the count is waited for, not read once.
    const auto counted_again = [&] {
        return (status().startsWith(QStringLiteral("已实时更新索引"))
                || (f.snapshot().active_filter_seq != filter_before && !f._filter_in_flight()))
            && status_total() == before && f.widgets().file_result_table->rowCount() == std::min(before, 1000);
    };
    ASSERT_TRUE(wait_for(counted_again, 5000))
        << status().toStdString() << ", " << f.widgets().file_result_table->rowCount() << " rows, " << before
        << " on disk";
    // Removing shown rows counts down.
    ASSERT_TRUE(QFile::remove(root_ + "/dir0/file_1_renamed.txt"));
    EXPECT_STATUS_COUNTS_AS_FIND("file_1");
}

// Changes to rows the capped list does not show are applied from the
// changes themselves, through the real monitor: the list and its count stay
// those of a new query, and no query runs. Only a shown row that goes while
// more match than are shown runs it (what fills its place is not known),
// a row renamed in place included.
TEST_F(LiveRows, ChangesBesideTheShownRowsKeepTheRowsAndCountOfANewQueryWithoutRunningIt)
{
    for (int i = 0; i < 20; ++i)
        touch(QStringLiteral("dir2/other_%1.txt").arg(i));
    initialized_ = false; // no verification pass runs the query meanwhile
    make_page();
    FileSearchFeature& f = *feature_;
    f.stage({.max_display_rows = 10});
    // What a new query of `text` shows (its first 10 rows, sorted) and counts.
    const auto fresh = [&](const QString& text) {
        FileFilterQuery q =
            f.file_index()->iter_filter(root_, text.isEmpty() ? QStringList() : QStringList{text.toLower()});
        QStringList first;
        int total = 0;
        while (std::optional<FileResultRow> row = q.next())
            if (++total <= 10)
                first.append(row->name);
        first.sort();
        return std::make_pair(first, total);
    };
    const auto shown = [&] {
        QStringList n = names();
        n.sort();
        return n;
    };
    // A file of `stem` on disk that no row shows.
    const auto unshown = [&](const QString& stem) {
        for (const QString& n : names_on_disk(stem))
            if (!names().contains(n) && n.endsWith(QStringLiteral(".txt")))
                for (int d = 0; d < 5; ++d)
                    if (QFileInfo::exists(root_ + QStringLiteral("/dir%1/").arg(d) + n))
                        return QStringLiteral("dir%1/").arg(d) + n;
        return QString();
    };
    int serial = 0;
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"create matching", [&] { touch(QStringLiteral("dir4/file_new_%1.txt").arg(serial)); }},
        {"create not matching", [&] { touch(QStringLiteral("dir4/other_new_%1.txt").arg(serial)); }},
        {"create in the first shown folder",
         [&] {
             const QString dir = f.widgets().file_result_table->item(0, 1)->text();
             QFile file(dir + QStringLiteral("/file_0_%1.txt").arg(serial));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         }},
        {"modify not shown", [&] { touch(unshown(QStringLiteral("file_")), QByteArray(5000, 'y')); }},
        {"delete not shown", [&] { ASSERT_TRUE(QFile::remove(root_ + "/" + unshown(QStringLiteral("file_")))); }},
        {"rename into the filter",
         [&] {
             const QString from = unshown(QStringLiteral("other_"));
             ASSERT_TRUE(
                 QFile::rename(root_ + "/" + from, root_ + QStringLiteral("/dir2/file_was_other_%1.txt").arg(serial)));
         }},
        {"rename out of the filter",
         [&] {
             ASSERT_TRUE(QFile::rename(root_ + "/" + unshown(QStringLiteral("file_")),
                                       root_ + QStringLiteral("/dir3/other_was_file_%1.txt").arg(serial)));
         }},
    };
    for (const QString& text : {QString(), QStringLiteral("file_")}) {
        SCOPED_TRACE(text.isEmpty() ? "box empty" : "file_");
        search_settled(text);
        ASSERT_TRUE(monitor_follows());
        search_settled(text);
        ASSERT_EQ(f.widgets().file_result_table->rowCount(), 10);
        // A change written while that query read may or may not be in its
        // rows: it runs the query once more. A file made now is applied after it.
        const QString settled_mark = QStringLiteral("file_settled_%1.txt").arg(++serial);
        touch(QStringLiteral("dir1/") + settled_mark);
        ASSERT_TRUE(wait_for([&] { return !indexed_names(settled_mark).isEmpty(); }, 5000));
        ASSERT_TRUE(wait_for(
            [&] {
                const std::pair<QStringList, int> now = fresh(text);
                return !f._filter_in_flight() && status_total() == now.second && shown() == now.first;
            },
            5000));
        const qint64 queries = f.snapshot().active_filter_seq;
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            ++serial;
            step.change();
            // A file made after the change is indexed after it.
            const QString mark = QStringLiteral("file_mark_%1.txt").arg(serial);
            touch(QStringLiteral("dir1/") + mark);
            ASSERT_TRUE(wait_for([&] { return !indexed_names(mark).isEmpty(); }, 5000));
            const std::pair<QStringList, int> now = fresh(text);
            const QStringList rows = now.first;
            const int total = now.second;
            EXPECT_TRUE(wait_for([&] { return status_total() == total && shown() == rows; }, 5000))
                << "list: " << shown().join(',').toStdString() << " | query: " << rows.join(',').toStdString()
                << " | status: " << status().toStdString() << " | query count " << total;
            EXPECT_EQ(f.snapshot().active_filter_seq, queries) << "the query ran again";
        }
        // A shown row renamed in place, then its file deleted: the row goes.
        ResultTable* table = f.widgets().file_result_table;
        int row = 0;
        while (row < table->rowCount() && !table->item(row, 0)->text().endsWith(QStringLiteral(".txt")))
            ++row;
        ASSERT_LT(row, table->rowCount());
        const QString renamed = QStringLiteral("file_renamed_%1.txt").arg(++serial);
        const QString gone = QFileInfo(table->item(row, 0)->data(Qt::UserRole).toString()).path() + "/" + renamed;
        table->item(row, 0)->setText(renamed);
        ASSERT_TRUE(test::file_ops_done(f));
        ASSERT_TRUE(QFileInfo::exists(gone));
        ASSERT_TRUE(wait_for([&] { return !indexed_names(renamed).isEmpty(); }, 5000));
        ASSERT_TRUE(QFile::remove(gone));
        const auto [rows, total] = [&] {
            wait_for([&] { return indexed_names(renamed).isEmpty(); }, 5000);
            wait_for([&] { return !names().contains(renamed) && !f._filter_in_flight(); }, 5000);
            return fresh(text);
        }();
        EXPECT_EQ(shown(), rows);
        EXPECT_EQ(status_total(), total) << status().toStdString();
    }
}

// Two roots, one inside the other on one disk: the list shows and counts
// each file once, after the search and as files come and go in the inner one.
TEST_F(LiveRows, ARootInsideAnotherListsEachFileOnceAsFilesComeAndGo)
{
    SearchSettings s;
    s.root_dirs = {root_, root_ + "/dir2"};
    _save_search_settings(data_.path() + "/file_search_settings.json", s);
    make_page();
    const auto shown = [&] {
        QStringList n = names();
        n.sort();
        return n;
    };
    for (const QString& text : {QStringLiteral("file_"), QString()}) {
        SCOPED_TRACE(text.isEmpty() ? "box empty" : "file_");
        search_settled(text);
        ASSERT_TRUE(monitor_follows());
        const auto as_on_disk = [&] {
            const QStringList disk = names_on_disk(text);
            return !feature_->_filter_in_flight() && shown() == disk && status_total() == disk.size();
        };
        EXPECT_TRUE(wait_for(as_on_disk, 10000)) << shown().join(QLatin1Char(' ')).toStdString();
        static int serial = 0;
        ++serial;
        for (int i = 0; i < 5; ++i)
            touch(QStringLiteral("dir2/deeper/file_inner_%1_%2.txt").arg(serial).arg(i));
        touch(QStringLiteral("dir2/file_inner_top_%1.txt").arg(serial));
        touch(QStringLiteral("dir1/file_outer_%1.txt").arg(serial));
        ASSERT_TRUE(QFile::remove(root_ + QStringLiteral("/dir2/file_%1.txt").arg(200 + serial)));
        EXPECT_TRUE(wait_for(as_on_disk, 20000))
            << "shown: " << shown().join(QLatin1Char(' ')).toStdString() << "; status: " << status().toStdString();
    }
    // A capped list: a new file of the inner root is placed among that
    // root's rows, which come after the outer root's, as a new search shows.
    feature_->stage({.max_display_rows = 10});
    search_settled(QString());
    for (int i = 0; i < 5; ++i)
        touch(QStringLiteral("dir2/a_first_%1.txt").arg(i));
    EXPECT_TRUE(wait_for(
        [&] { return !feature_->_filter_in_flight() && status_total() == names_on_disk(QString()).size(); }, 20000))
        << status().toStdString();
    const QStringList live = shown();
    search_settled(QString());
    EXPECT_EQ(live, shown());
}

} // namespace
} // namespace brindle
