#include "search/build_dir_totals.h"
#include "search/index_test_support.h"
#include "search/prepared_file_batch.h"

using namespace brindle;
using brindle::test::expect_signatures_match_rows;
using brindle::test::IndexFixture;

namespace {

// Every row of the root as "folder below the root|name|size|mtime|kind", in a fixed order.
QStringList stored_rows(SqliteConnection& conn, qint64 rid, const QString& root)
{
    QStringList out;
    SqliteQuery q = conn.query(QStringLiteral("SELECT d.path, f.name, f.size, f.mtime, f.kind FROM files f JOIN dirs d "
                                              "ON f.dir=d.id WHERE f.root_id=? ORDER BY d.path, f.name"),
                               {rid});
    while (q.next())
        out.append(QStringLiteral("%1|%2|%3|%4|%5")
                       .arg(q.text(0).mid(root.size()), q.text(1))
                       .arg(q.integer(2))
                       .arg(q.integer(3))
                       .arg(q.integer(4)));
    return out;
}

} // namespace

// The batching thread prepares a batch in reused buffers and hands it over
// by moving it; written later, it must store what writing each row on its
// own stores, with each folder's sums right.
TEST_F(IndexFixture, APreparedBatchWritesWhatRowByRowWritesStore)
{
    const QString mine = tree_path(QStringLiteral("prepared"));
    const QString reference = tree_path(QStringLiteral("single"));
    struct Entry {
        QString folder; // below the root
        QString name;
        qint64 size;
        double mtime;
        bool is_dir;
    };
    const std::vector<Entry> table{
        {{}, QStringLiteral("top.pdf"), 5, 1.5, false},
        {QStringLiteral("/a"), QStringLiteral("\u00e9t\u00e9.docx"), 7, -2.25, false},
        {QStringLiteral("/a"), QStringLiteral("smile\U0001F600.png"), 0, 1e9, false},
        {QStringLiteral("/b"), QStringLiteral("lone") + QChar(0xD800) + QStringLiteral(".txt"), 3, 4.0, false},
        {QStringLiteral("/a"), QStringLiteral("\u62a5\u544a.XLSX"), 11, 5.999, false}, // folder a again
        {QStringLiteral("/b"), QChar(0xDC00) + QStringLiteral("tail"), 1, 6.0, false},
        {QStringLiteral("/b"), QStringLiteral("sub"), 0, 7.0, true},
        {{}, QStringLiteral("plain"), 2, 8.0, false},
    };
    auto rows_under = [&](const QString& root) {
        std::vector<FileResultRow> rows;
        for (const Entry& e : table)
            rows.push_back({e.name, root + e.folder, e.size, e.mtime, e.is_dir, {}});
        return rows;
    };

    IndexConn conn = store_->write_conn(mine);
    BuildDirTotals totals(*conn);
    const qint64 rid = FileIndexStore::prepare_root_build(*conn, mine);
    conn->execute(QStringLiteral("BEGIN"));
    // Buffers left by a larger batch of other folders, reused.
    std::vector<FileResultRow> earlier;
    for (int i = 0; i < 50; ++i)
        earlier.push_back({QStringLiteral("earlier-name-%1-\u00e9\u00e9\u00e9.txt").arg(i),
                           mine + QStringLiteral("/x%1").arg(i % 7),
                           i,
                           double(i),
                           false,
                           {}});
    PreparedFileBatch reused;
    reused.prepare(earlier);
    std::vector<FileResultRow> records = rows_under(mine);
    reused.prepare(records);
    // Handed over: both moved, as the batching thread does.
    std::vector<FileResultRow> held = std::move(records);
    PreparedFileBatch handed = std::move(reused);
    ASSERT_EQ(handed.rows().size(), held.size());
    ASSERT_EQ(handed.folders().size(), 3u);
    DirIdCache cache(FileIndexStore::DIR_CACHE_CAP);
    FileIndexStore::write_prepared(*conn, mine, true, handed, &cache, &totals);
    conn->commit();

    IndexConn single = store_->write_conn(reference);
    const qint64 ref_rid = FileIndexStore::prepare_root_build(*single, reference);
    single->execute(QStringLiteral("BEGIN"));
    for (const FileResultRow& r : rows_under(reference))
        FileIndexStore::insert_batch(*single, reference, true, {r});
    single->commit();

    const QStringList got = stored_rows(*conn, rid, mine);
    EXPECT_EQ(got.size(), int(table.size()));
    EXPECT_EQ(got, stored_rows(*single, ref_rid, reference));
    // The same bytes as a name bound as a parameter, surrogates included.
    for (const Entry& e : table)
        EXPECT_TRUE(conn->scalar(QStringLiteral("SELECT 1 FROM files WHERE root_id=? AND name=?"), {rid, e.name}))
            << e.name.toStdString();

    conn->execute(QStringLiteral("BEGIN"));
    EXPECT_EQ(FileIndexStore::finalize_root_build(*conn, rid, true, &totals), qint64(table.size()));
    // The summed signatures are those the rows in the table give.
    expect_signatures_match_rows(*conn, rid, 3, "");
    single->execute(QStringLiteral("BEGIN"));
    FileIndexStore::finalize_root_build(*single, ref_rid);
}
