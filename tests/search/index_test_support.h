#pragma once
// A temporary data folder with a fresh index store, and small helpers to
// write trees on disk and read databases back.
#include "Calendar/core/data_paths.h"
#include "Calendar/core/sqlite_write_gate.h"
#include "Calendar/search_support/path_policy.h"
#include "search/file_filter_query.h"
#include "search/file_index_store.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

// Readable test failures for texts.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace brindle::test {

class IndexFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data_.isValid());
        set_data_dir_override(data_.path());
        store_ = std::make_unique<FileIndexStore>();
    }
    void TearDown() override
    {
        store_.reset();
        set_data_dir_override(QString());
        PathPolicy::set_current(nullptr);
    }

    QString tree_path(const QString& rel = QString()) const
    {
        return rel.isEmpty() ? tree_.path() : tree_.path() + QLatin1Char('/') + rel;
    }
    void write_file(const QString& rel, const QByteArray& data = "x")
    {
        const QString path = tree_path(rel);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    void make_dir(const QString& rel) { ASSERT_TRUE(QDir().mkpath(tree_path(rel))); }

    // One value from the sqlite3 command-line tool. It waits for the locks
    // of the store's own threads (a compaction, a connection folding its log
    // back as it closes) instead of failing with no output.
    static QString sqlite_cli(const QString& db, const QString& sql)
    {
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {QStringLiteral("-cmd"), QStringLiteral(".timeout 30000"), db, sql});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    // Every row a query of the root gives, as "dir|name|size|kind".
    QStringList rows_of(SqliteConnection& conn, qint64 rid)
    {
        QStringList out;
        SqliteQuery q = conn.query(QStringLiteral("SELECT d.path, f.name, f.size, f.kind FROM files f JOIN dirs d "
                                                  "ON f.dir=d.id WHERE f.root_id=? ORDER BY d.path, f.name"),
                                   {rid});
        while (q.next())
            out.append(QStringLiteral("%1|%2|%3|%4").arg(q.text(0), q.text(1)).arg(q.integer(2)).arg(q.integer(3)));
        return out;
    }

    QTemporaryDir data_;
    QTemporaryDir tree_;
    std::unique_ptr<FileIndexStore> store_;
};

// Polls `done` until it holds or `ms` pass: false when it never held.
template <typename F> bool until(F done, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

// Every path the root's rows hold, sorted.
// Another writer holds the gate once a look that does not wait keeps
// missing it for a while (such a look is never seen as a waiting writer).
inline bool gate_held_a_while(SqliteWriteGate& gate)
{
    for (int look = 0; look < 20; ++look) {
        if (gate.take(SqliteWriteGate::Clock::now()) == SqliteWriteGate::Taken::yes) {
            gate.release();
            return false;
        }
        QThread::msleep(1);
    }
    return true;
}

// While it lives, the free pages of a test's small file are worth giving
// back, as those of a large file are in use.
class SmallFileCompactions {
public:
    SmallFileCompactions() { FileIndexStore::set_free_bytes_worth_giving_back(0); }
    ~SmallFileCompactions() { FileIndexStore::set_free_bytes_worth_giving_back(-1); }
    SmallFileCompactions(const SmallFileCompactions&) = delete;
    SmallFileCompactions& operator=(const SmallFileCompactions&) = delete;
};

inline QStringList indexed_paths(FileIndexStore& store, const QString& root)
{
    QStringList out;
    auto q = store.iter_filter(root, {QString()});
    while (auto r = q.next())
        out.append(r->full);
    out.sort();
    return out;
}

// Every entry under `root` as the build worker lists it, folder by folder.
inline std::vector<FileResultRow> list_tree_rows(const QString& root, bool show_all = true)
{
    std::vector<FileResultRow> rows;
    QStringList stack{root};
    while (!stack.isEmpty()) {
        const QString dir = stack.takeLast();
        for (const auto& [full, e] : FileIndexStore::scan_dir(dir, show_all)) {
            rows.push_back({e.name, dir, e.size, e.mtime, e.is_dir, full});
            if (e.is_dir)
                stack.append(full);
        }
    }
    return rows;
}

// Builds `root` the way the build worker does: its folders' listings.
inline qint64 build_by_listing(FileIndexStore& store, const QString& root, bool show_all = true, bool mark_ready = true)
{
    IndexConn conn = store.write_conn(root);
    const qint64 rid = FileIndexStore::prepare_root_build(*conn, root, show_all);
    conn->execute(QStringLiteral("BEGIN"));
    DirIdCache cache(FileIndexStore::DIR_CACHE_CAP);
    const std::vector<FileResultRow> batch = list_tree_rows(root, show_all);
    FileIndexStore::insert_batch(*conn, root, show_all, batch, &cache);
    return FileIndexStore::finalize_root_build(*conn, rid, mark_ready);
}

// Checks that each folder's stored signature is what its rows in the table
// give, and that the root has `folders` folders.
inline void expect_signatures_match_rows(SqliteConnection& conn, qint64 root_id, int folders,
                                         const std::string& context)
{
    SqliteQuery q = conn.query(
        QStringLiteral("SELECT d.path, d.sig, (SELECT printf('%d:%d:%d', COUNT(*), COALESCE(SUM(mtime),0), "
                       "COALESCE(SUM(size),0)) FROM files f WHERE f.dir=d.id) FROM dirs d WHERE d.root_id=?"),
        {root_id});
    int seen = 0;
    while (q.next()) {
        ++seen;
        EXPECT_EQ(q.text(1), q.text(2)) << q.text(0).toStdString() << context;
    }
    EXPECT_EQ(seen, folders) << context;
}

} // namespace brindle::test
