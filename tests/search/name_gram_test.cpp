#include "Calendar/search_support/search_constants.h"
#include "search/file_filter_query.h"
#include "search/index_test_support.h"
#include "search/name_gram_index.h"

#include <QDeadlineTimer>
#include <QThread>
#include <cstring>
#include <sqlite3.h>
#include <stdexcept>

using namespace brindle;
using brindle::test::IndexFixture;

namespace {

// The rows of a query in the order handed out, as "dir/name".
QStringList listed(FileFilterQuery q, bool use_name_index)
{
    q.set_use_name_index(use_name_index);
    QStringList out;
    while (auto r = q.next())
        out.append(r->full);
    return out;
}

const char* const kNames[] = {"Report_1.PDF",
                              "report_2.pdf",
                              "annual report.docx",
                              "年度报告.xlsx",
                              "报告.doc",
                              "Äpfel.txt",
                              "äpfel.txt",
                              "100%_done.txt",
                              "ab",
                              "a",
                              "zebra_unique.pdf",
                              "reporter",
                              "REPORT-final.txt",
                              "Ärger报告.csv"};

const char* const kKeywords[] = {"report", "REPORT", "报告",  "报",  "äpf", "Äpf", "%_d",        "ab",
                                 "a",      "pdf",    "zebra", "zzz", "rep", "t_1", "年度报告.x", "ärger"};

} // namespace

class NameGramFixture : public IndexFixture {
protected:
    // Every keyword, and two together, gives the same rows in the same order
    // through the name index as through the full scan.
    void expect_same_rows(const QString& root, const char* when)
    {
        for (const char* k : kKeywords) {
            const QStringList keywords{QString::fromUtf8(k)};
            const QStringList scanned = listed(store_->iter_filter(root, keywords), false);
            EXPECT_EQ(listed(store_->iter_filter(root, keywords), true), scanned) << when << ": " << k;
        }
        const QStringList both{QStringLiteral("report"), QStringLiteral("pdf")};
        EXPECT_EQ(listed(store_->iter_filter(root, both), true), listed(store_->iter_filter(root, both), false))
            << when;
        const QStringList of_kind{QStringLiteral("report")};
        EXPECT_EQ(listed(store_->iter_filter(root, of_kind, KIND_PDF), true),
                  listed(store_->iter_filter(root, of_kind, KIND_PDF), false))
            << when;
    }

    // The tree holding every name of the table in folder A, built; its root.
    QString built_with_every_name()
    {
        for (const char* n : kNames)
            write_file(QStringLiteral("A/") + QString::fromUtf8(n));
        const QString root = tree_path();
        test::build_by_listing(*store_, root);
        return root;
    }

    // The root built from `rows` in one batch, as a build stores them.
    void build_from(const QString& root, const std::vector<FileResultRow>& rows)
    {
        IndexConn conn = store_->write_conn(root);
        const qint64 rid = FileIndexStore::prepare_root_build(*conn, root);
        conn->execute(QStringLiteral("BEGIN"));
        FileIndexStore::insert_batch(*conn, root, true, rows);
        FileIndexStore::finalize_root_build(*conn, rid);
    }

    std::optional<NameGramIndex::Candidates> candidates_for(const QString& root, const QString& keyword)
    {
        IndexConn conn = store_->read_conn(root);
        return NameGramIndex::candidates(*conn, {keyword}, {});
    }
};

TEST_F(NameGramFixture, TheNameIndexGivesTheRowsOfTheScanAfterEveryKindOfWrite)
{
    for (const char* n : kNames)
        write_file(QStringLiteral("A/") + QString::fromUtf8(n));
    for (const char* n : kNames)
        write_file(QStringLiteral("B/Deep/") + QString::fromUtf8(n));
    const QString root = tree_path();
    test::build_by_listing(*store_, root);
    // The index is there and narrows: one candidate per "zebra" file, no
    // candidates for a name nobody has, none when no keyword has three bytes.
    const auto zebra = candidates_for(root, QStringLiteral("zebra"));
    ASSERT_TRUE(zebra.has_value());
    EXPECT_EQ(zebra->rowids.size(), 2u);
    EXPECT_TRUE(candidates_for(root, QStringLiteral("zzz"))->rowids.empty());
    EXPECT_FALSE(candidates_for(root, QStringLiteral("ab")).has_value());
    // One CJK character is three bytes: it narrows too.
    EXPECT_TRUE(candidates_for(root, QStringLiteral("年")).has_value());
    // ASCII letters fold, other letters do not: Ä is not ä.
    EXPECT_EQ(listed(store_->iter_filter(root, {QStringLiteral("äpf")}), true).size(), 2);
    EXPECT_EQ(listed(store_->iter_filter(root, {QStringLiteral("REPORT")}), true).size(), 2 * 5);
    expect_same_rows(root, "after the build");

    // Rows past the index (new files), a renamed indexed row, a deleted row
    // whose rowid a later insert may take again.
    store_->update_file_record(root, {}, QStringLiteral("new report.txt"), 1, 1.0, false,
                               tree_path(QStringLiteral("A")));
    ASSERT_TRUE(store_->rename_path(tree_path(QStringLiteral("A/zebra_unique.pdf")),
                                    tree_path(QStringLiteral("A/renamed.pdf"))));
    ASSERT_TRUE(store_->rename_path(tree_path(QStringLiteral("A/ab")), tree_path(QStringLiteral("A/zebra again"))));
    EXPECT_EQ(store_->remove_files_by_paths({tree_path(QStringLiteral("B/Deep/reporter"))}), 1);
    store_->update_file_record(root, {}, QStringLiteral("报告 again"), 1, 1.0, false,
                               tree_path(QStringLiteral("B/Deep")));
    expect_same_rows(root, "after edits");
    EXPECT_EQ(listed(store_->iter_filter(root, {QStringLiteral("zebra")}), true),
              QStringList(
                  {tree_path(QStringLiteral("A/zebra again")), tree_path(QStringLiteral("B/Deep/zebra_unique.pdf"))}));

    // Another root of the partition built after, then compaction.
    write_file(QStringLiteral("Other/report_3.pdf"));
    const QString other = tree_path(QStringLiteral("Other"));
    test::build_by_listing(*store_, other);
    expect_same_rows(root, "after a second root");
    expect_same_rows(other, "the second root");
    // Rebuilding the first root frees its rowids; compaction renumbers rows.
    test::build_by_listing(*store_, root);
    expect_same_rows(root, "after a rebuild");
    ASSERT_TRUE(store_->vacuum_partition(root));
    ASSERT_TRUE(candidates_for(root, QStringLiteral("zebra")).has_value());
    expect_same_rows(root, "after compaction");
    expect_same_rows(other, "the second root after compaction");
}

TEST_F(NameGramFixture, TheLimitKeepsTheSameFirstRows)
{
    const QString root = tree_path();
    std::vector<FileResultRow> rows;
    // One name in twenty holds the keyword: rare enough for the index to narrow.
    for (int i = 0; i < 110000; ++i)
        rows.push_back(
            {QStringLiteral("%1_%2.txt").arg(i % 20 ? QStringLiteral("memo") : QStringLiteral("Report")).arg(i),
             root + QStringLiteral("/d%1").arg(i % 7),
             i,
             1.0,
             false,
             {}});
    build_from(root, rows);
    // Renamed rows below the index's mark and new rows past it take part too.
    store_->update_file_record(root, {}, QStringLiteral("late report.txt"), 1, 1.0, false,
                               root + QStringLiteral("/d1"));
    ASSERT_TRUE(
        store_->rename_path(root + QStringLiteral("/d0/memo_7.txt"), root + QStringLiteral("/d0/report_first.txt")));
    ASSERT_TRUE(candidates_for(root, QStringLiteral("report")).has_value());
    // A piece in most names is read by the scan instead.
    EXPECT_FALSE(candidates_for(root, QStringLiteral("memo")).has_value());
    const QStringList narrowed = listed(store_->iter_filter(root, {QStringLiteral("report")}), true);
    EXPECT_EQ(narrowed.size(), FILTER_SCAN_CAP);
    EXPECT_EQ(narrowed, listed(store_->iter_filter(root, {QStringLiteral("report")}), false));
    // Rowid order: Report_0 first, then the renamed second row of d0.
    EXPECT_EQ(narrowed.at(1), root + QStringLiteral("/d0/report_first.txt"));
}

// The count of every match past the limit, through the name index, is the
// full scan's: for a piece too common for the rows but not for a count,
// one in most names, a rare one, wildcard characters, two keywords, a kind
// and a folder left out, with rows past the index and renamed below it.
TEST_F(NameGramFixture, ACountPastTheLimitIsTheScansCount)
{
    const QString root = tree_path();
    std::vector<FileResultRow> rows;
    for (int i = 0; i < 120000; ++i) {
        QString name = QStringLiteral("memo_%1.txt").arg(i);
        if (i % 8 == 0)
            name = QStringLiteral("%1_%2.%3").arg(i % 16 ? "Report" : "report").arg(i).arg(i % 3 ? "txt" : "pdf");
        else if (i % 10 == 3)
            name = QStringLiteral("50%_off_%1.txt").arg(i);
        else if (i % 9 == 5)
            name = QStringLiteral("repo_port_%1.txt").arg(i); // every piece of "report", not the word
        rows.push_back({name, root + QStringLiteral("/d%1").arg(i % 7), i, 1.0, false, {}});
    }
    rows.push_back({QStringLiteral("zebra_unique.pdf"), root + QStringLiteral("/d2"), 1, 1.0, false, {}});
    build_from(root, rows);
    store_->update_file_record(root, {}, QStringLiteral("late report.txt"), 1, 1.0, false,
                               root + QStringLiteral("/d1"));
    ASSERT_TRUE(
        store_->rename_path(root + QStringLiteral("/d0/memo_7.txt"), root + QStringLiteral("/d0/report_first.txt")));
    {
        // The rows scan for "report"; its count reads what the index names.
        IndexConn reader = store_->read_conn(root);
        ASSERT_FALSE(NameGramIndex::candidates(*reader, {QStringLiteral("report")}, {}).has_value());
        ASSERT_TRUE(
            NameGramIndex::candidates(*reader, {QStringLiteral("report")}, {}, NameGramIndex::COUNT_COMMON_SHARE)
                .has_value());
    }

    struct Case {
        QStringList keywords;
        std::optional<int> kind;
        QStringList left_out;
        qint64 at_least;
    };
    const Case cases[] = {
        {{QStringLiteral("report")}, std::nullopt, {}, 15000},
        {{QStringLiteral("REPORT"), QStringLiteral("txt")}, std::nullopt, {}, 10000},
        {{QStringLiteral("report")}, KIND_PDF, {}, 5000},
        {{QStringLiteral("report")}, std::nullopt, {root + QStringLiteral("/d3")}, 12000},
        {{QStringLiteral("memo")}, std::nullopt, {}, 60000},
        {{QStringLiteral("%_o")}, std::nullopt, {}, 10000},
        {{QStringLiteral("zebra")}, std::nullopt, {}, 1},
    };
    for (const Case& c : cases) {
        const auto count = [&](bool use_name_index) {
            FileFilterQuery q = store_->iter_filter(root, c.keywords, c.kind, {}, c.left_out);
            q.set_use_name_index(use_name_index);
            return q.count_all();
        };
        const std::optional<qint64> scanned = count(false);
        ASSERT_TRUE(scanned.has_value()) << c.keywords.join(' ').toStdString();
        EXPECT_GE(*scanned, c.at_least) << c.keywords.join(' ').toStdString();
        EXPECT_EQ(count(true), scanned) << c.keywords.join(' ').toStdString();
    }
}

TEST_F(NameGramFixture, AGatheringIsStoredOnlyOverTheRowsItRead)
{
    write_file(QStringLiteral("a/report.txt"));
    const QString root = tree_path();
    test::build_by_listing(*store_, root);
    IndexConn writer = store_->write_conn(root);
    NameGramIndex::reset(*writer);
    writer->commit();
    // Gathered, then a row comes past it: the gathering no longer fits.
    NameGramIndex::Gathered stale = [&] {
        IndexConn reader = store_->read_conn(root);
        return NameGramIndex::gather(*reader, 0);
    }();
    store_->update_file_record(root, {}, QStringLiteral("zebra.txt"), 1, 1.0, false, tree_path(QStringLiteral("a")));
    EXPECT_FALSE(NameGramIndex::store(*writer, std::move(stale)));
    EXPECT_FALSE(candidates_for(root, QStringLiteral("zebra")).has_value());
    // Gathered afresh it fits, and the new row is a candidate.
    NameGramIndex::Gathered fresh = [&] {
        IndexConn reader = store_->read_conn(root);
        return NameGramIndex::gather(*reader, 0);
    }();
    EXPECT_TRUE(NameGramIndex::store(*writer, std::move(fresh)));
    ASSERT_TRUE(candidates_for(root, QStringLiteral("zebra")).has_value());
    EXPECT_EQ(candidates_for(root, QStringLiteral("zebra"))->rowids.size(), 1u);
    expect_same_rows(root, "after a stored gathering");
}

// A build drops the name index while a compaction may be making it again on
// another connection. The drop is one write: the other writer's pieces
// either go with the drop or come after it whole, and no mark is ever left
// over rows whose pieces went, which would hide them from every keyword.
TEST_F(NameGramFixture, NoWriterComesBetweenTheStepsOfADrop)
{
    const QString root = built_with_every_name();
    IndexConn dropping = store_->write_conn(root);
    dropping->set_explicit_transactions(true); // as a build's connection is
    IndexConn other = store_->write_conn(root);
    other->execute(QStringLiteral("PRAGMA busy_timeout=0"));
    struct Between {
        SqliteConnection* other;
        bool tried = false;
    } between{other.get()};
    // As the drop's second step starts, the other writer makes the pieces
    // again; it is refused while the drop holds the write.
    const auto at_step = [](unsigned, void* context, void*, void* sql) {
        auto* b = static_cast<Between*>(context);
        if (b->tried || !std::strstr(static_cast<const char*>(sql), "DELETE FROM name_gram_dirty"))
            return 0;
        b->tried = true;
        try {
            NameGramIndex::extend(*b->other);
        } catch (const SqliteError&) {
            // Busy: the drop holds the write lock.
        }
        return 0;
    };
    sqlite3_trace_v2(dropping->handle(), SQLITE_TRACE_STMT, at_step, &between);
    NameGramIndex::reset(*dropping);
    dropping->commit();
    sqlite3_trace_v2(dropping->handle(), 0, nullptr, nullptr);
    ASSERT_TRUE(between.tried);
    expect_same_rows(root, "after a drop another writer tried to come into");
}

// The compaction keeps the name index, whatever becomes of it: cut short by
// the store going away (the hook ends the vacuum's work just before the
// compaction, as a close and the end of the process do), completed, or
// completed with rows that hold other names than their pieces say (what a
// renumbering VACUUM leaves). After reopening, a rare word is still narrowed
// and gives the rows of the full scan.
TEST_F(NameGramFixture, TheNameIndexOutlivesEveryEndOfACompaction)
{
    struct HookCase {
        const char* name;
        std::function<void(const QString& db)> before_compaction; // empty: none
        QString zebra_at;                                         // where the rare name ends up
    };
    const std::vector<HookCase> cases = {
        {"the store closes before the compaction ends",
         [](const QString&) { throw std::runtime_error("the store is gone"); }, QStringLiteral("A/zebra_unique.pdf")},
        {"the compaction completes", {}, QStringLiteral("A/zebra_unique.pdf")},
        {"the compaction leaves rows holding other names",
         [](const QString& db) {
             auto conn = SqliteConnection::open(db);
             conn->execute(QStringLiteral("DROP TRIGGER tr_files_gram_rename"));
             conn->execute(QStringLiteral("UPDATE files SET name='plain.txt' WHERE name='zebra_unique.pdf'"));
             conn->execute(QStringLiteral("UPDATE files SET name='zebra_unique.pdf' WHERE name='reporter'"));
             conn->commit();
         },
         QStringLiteral("B/Deep/zebra_unique.pdf")},
    };
    for (const HookCase& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(tree_path()).removeRecursively();
        QDir(file_index_dir()).removeRecursively();
        store_ = std::make_unique<FileIndexStore>();
        write_file(QStringLiteral("A/zebra_unique.pdf"));
        for (const char* n : kNames)
            if (QString::fromUtf8(n) != QStringLiteral("zebra_unique.pdf"))
                write_file(QStringLiteral("B/Deep/") + QString::fromUtf8(n));
        const QString root = tree_path();
        test::build_by_listing(*store_, root);
        ASSERT_TRUE(candidates_for(root, QStringLiteral("zebra")).has_value());
        const QString db = FileIndexStore::_db_path(FileIndexStore::_partition(root));
        if (c.before_compaction)
            FileIndexStore::set_before_compaction_hook([&c, db] { c.before_compaction(db); });
        store_->vacuum_partition(root);
        FileIndexStore::set_before_compaction_hook({});
        store_ = std::make_unique<FileIndexStore>();
        const auto zebra = candidates_for(root, QStringLiteral("zebra"));
        ASSERT_TRUE(zebra.has_value());
        EXPECT_EQ(zebra->rowids.size(), 1u);
        EXPECT_EQ(listed(store_->iter_filter(root, {QStringLiteral("zebra")}), true),
                  QStringList{tree_path(c.zebra_at)});
        expect_same_rows(root, c.name);
    }
}

// A stored index whose name index is gone (a build or an older compaction
// cut short) gets it back when the stored index is validated at start-up.
TEST_F(NameGramFixture, AMissingNameIndexIsMadeAgainAtTheNextOpen)
{
    const QString root = built_with_every_name();
    {
        IndexConn writer = store_->write_conn(root);
        NameGramIndex::reset(*writer);
        writer->commit();
    }
    store_ = std::make_unique<FileIndexStore>();
    ASSERT_FALSE(candidates_for(root, QStringLiteral("zebra")).has_value());
    ASSERT_TRUE(store_->cache_valid(root, true));
    // Made on a thread of the store's: waited for, with a bound only so that
    // a missing rebuild fails instead of hanging.
    QDeadlineTimer guard(60000);
    while (!candidates_for(root, QStringLiteral("zebra")).has_value() && !guard.hasExpired())
        QThread::msleep(5);
    const auto zebra = candidates_for(root, QStringLiteral("zebra"));
    ASSERT_TRUE(zebra.has_value());
    EXPECT_EQ(zebra->rowids.size(), 1u);
    expect_same_rows(root, "after the index was made again");
}
