#pragma once
// The signature (count, summed mtime, summed size) of every folder a build
// writes rows into, summed as the rows go in, so the end of the build need
// not read every row again. The sums stand for the table only while this
// build is the database's sole writer: the data version read when it is made
// tells whether another connection has committed since.
#include <QtGlobal>
#include <unordered_map>

namespace brindle {

class SqliteConnection;

class BuildDirTotals {
public:
    // Made on the build's connection before its root is prepared.
    explicit BuildDirTotals(SqliteConnection& conn);

    // Rows of one folder, summed by the caller.
    void add(qint64 dir_id, qint64 rows, __int128 mtime_ms, __int128 size);
    // Some rows of a batch were not written (their names were stored
    // already): the sums no longer stand for the table.
    void rows_skipped() { rows_skipped_ = true; }

    // Writes the signature of every folder of root `root_id` inside a write
    // transaction it leaves open, and returns true; false (nothing written,
    // no transaction open) when a sum overflowed, rows were skipped or
    // another connection has committed since this was made.
    bool write_if_sole_writer(SqliteConnection& conn, qint64 root_id) const;
    // Whether no other connection has committed since this was made.
    bool sole_writer(SqliteConnection& conn) const;
    // Every row summed: the root's row count while the sums stand for the table.
    qint64 rows() const;

private:
    struct Sum {
        qint64 rows = 0;
        __int128 mtime_ms = 0;
        __int128 size = 0;
    };
    std::unordered_map<qint64, Sum> sums_;
    qint64 data_version_ = 0;
    bool overflowed_ = false;
    bool rows_skipped_ = false;
};

} // namespace brindle
