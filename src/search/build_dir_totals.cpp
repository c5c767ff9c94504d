#include "search/build_dir_totals.h"

#include "Calendar/core/sqlite_connection.h"

#include <QString>
#include <limits>
#include <memory>
#include <sqlite3.h>

namespace brindle {

namespace build_dir_totals_detail {

qint64 read_data_version(SqliteConnection& conn)
{
    return conn.scalar(QStringLiteral("PRAGMA data_version")).value().toLongLong();
}

} // namespace build_dir_totals_detail

using namespace build_dir_totals_detail;

BuildDirTotals::BuildDirTotals(SqliteConnection& conn) : data_version_(read_data_version(conn)) { }

void BuildDirTotals::add(qint64 dir_id, qint64 rows, __int128 mtime_ms, __int128 size)
{
    Sum& s = sums_[dir_id];
    s.rows += rows;
    s.mtime_ms += mtime_ms;
    s.size += size;
    // SQLite's SUM fails past 64 bits; the statement then decides.
    const auto wide = [](__int128 v) {
        return v > std::numeric_limits<qint64>::max() || v < std::numeric_limits<qint64>::min();
    };
    overflowed_ = overflowed_ || wide(s.mtime_ms) || wide(s.size);
}

bool BuildDirTotals::sole_writer(SqliteConnection& conn) const
{
    return read_data_version(conn) == data_version_;
}

qint64 BuildDirTotals::rows() const
{
    qint64 n = 0;
    for (const auto& [dir_id, s] : sums_)
        n += s.rows;
    return n;
}

bool BuildDirTotals::write_if_sole_writer(SqliteConnection& conn, qint64 root_id) const
{
    if (overflowed_ || rows_skipped_)
        return false;
    // The write lock first: no commit can come between the check and the writes.
    conn.execute(QStringLiteral("BEGIN IMMEDIATE"));
    if (!sole_writer(conn)) {
        conn.rollback();
        return false;
    }
    sqlite3* db = conn.handle();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "UPDATE dirs SET sig=? WHERE id=?", -1, &stmt, nullptr) != SQLITE_OK)
        throw SqliteError(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(stmt, sqlite3_finalize);
    for (const auto& [dir_id, s] : sums_) {
        const QByteArray sig = QByteArray::number(s.rows) + ':' + QByteArray::number(qint64(s.mtime_ms)) + ':'
            + QByteArray::number(qint64(s.size));
        sqlite3_reset(stmt);
        sqlite3_bind_text(stmt, 1, sig.constData(), int(sig.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(stmt, 2, dir_id);
        sqlite_step_row(db, stmt);
    }
    // A folder row of the root that no row was written into holds nothing.
    conn.execute(QStringLiteral("UPDATE dirs SET sig='0:0:0' WHERE root_id=? AND sig IS NULL"), {root_id});
    return true;
}

} // namespace brindle
