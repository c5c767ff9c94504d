#include "Calendar/core/sqlite_connection.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace brindle;

// A kept statement run again and again gives each run's own row, with no
// value left bound from the run before, and holds no lock between runs.
TEST(SqliteConnectionRow, EachRunGivesItsOwnRowAndLeavesTheDatabaseFree)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.db"));
    auto conn = SqliteConnection::open(path);
    conn->executescript(QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, size REAL);"
                                       "INSERT INTO t VALUES(1,'a',1.5),(2,'b',NULL),(3,'c',3.0);"));
    const QString by_id = QStringLiteral("SELECT name, size, id * 10 FROM t WHERE id=?");
    const struct {
        qint64 id;
        std::optional<SqlRow> row;
    } cases[] = {
        {2, SqlRow{QStringLiteral("b"), QVariant(), qint64(20)}}, {9, std::nullopt},
        {1, SqlRow{QStringLiteral("a"), 1.5, qint64(10)}},        {1, SqlRow{QStringLiteral("a"), 1.5, qint64(10)}},
        {3, SqlRow{QStringLiteral("c"), 3.0, qint64(30)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(conn->row(by_id, {c.id}), c.row) << c.id;
    const QString unbound = QStringLiteral("SELECT ? IS NULL");
    EXPECT_EQ(conn->row(unbound, {7}), SqlRow{qint64(0)});
    EXPECT_EQ(conn->row(unbound), SqlRow{qint64(1)});

    // Another connection that may not wait writes at once: no run left the
    // file read-locked.
    EXPECT_EQ(conn->row(by_id, {1}), cases[2].row);
    auto other = SqliteConnection::open(path, 0.0);
    EXPECT_NO_THROW(other->execute(QStringLiteral("UPDATE t SET name='z' WHERE id=1")));
    EXPECT_NO_THROW(other->commit());
    EXPECT_EQ(conn->row(by_id, {1}), (SqlRow{QStringLiteral("z"), 1.5, qint64(10)}));
}

// The library keeps no count of its allocations: it would take the count
// under one lock of the whole process, which every thread's statements
// would then wait on.
TEST(SqliteLibrary, KeepsNoCountOfItsAllocations)
{
    QTemporaryDir dir;
    auto conn = SqliteConnection::open(dir.filePath(QStringLiteral("t.db")));
    conn->executescript(QStringLiteral("CREATE TABLE t(x); INSERT INTO t VALUES(randomblob(100000));"));
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT length(x) FROM t")), QVariant(qint64(100000)));
    sqlite3_int64 used = -1;
    sqlite3_int64 most = -1;
    ASSERT_EQ(sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &used, &most, 0), SQLITE_OK);
    EXPECT_EQ(used, 0) << "SQLite counts its allocations";
}
