#include "search/name_gram_index.h"

#include "Calendar/core/sqlite_connection.h"
#include "search/name_gram_postings.h"

#include <algorithm>
#include <map>
#include <memory>
#include <sqlite3.h>

namespace brindle {

namespace name_gram_index_detail {

using StmtPtr = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

StmtPtr prepare_gram_stmt(sqlite3* db, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        throw SqliteError(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
    return StmtPtr(stmt, sqlite3_finalize);
}

void write_segment(sqlite3* db, sqlite3_stmt* insert, qint64 seg, const NameGramPostings::Segment& segment)
{
    for (const auto& [piece, bytes] : segment) {
        sqlite3_reset(insert);
        sqlite3_bind_int64(insert, 1, piece);
        sqlite3_bind_int64(insert, 2, seg);
        sqlite3_bind_blob(insert, 3, bytes.data(), int(bytes.size()), SQLITE_STATIC);
        sqlite_step_row(db, insert);
    }
}

const char kInsertSegment[] = "INSERT OR REPLACE INTO name_grams(gram, seg, rowids) VALUES(?,?,?)";

// Feeds the rows `sql` gives (rowid, name; one parameter) to `postings`;
// the largest rowid seen, or `bound` without rows.
qint64 feed_rows(sqlite3* db, const char* sql, qint64 bound, NameGramPostings& postings)
{
    StmtPtr rows = prepare_gram_stmt(db, sql);
    sqlite3_bind_int64(rows.get(), 1, bound);
    qint64 last = bound;
    while (sqlite_step_row(db, rows.get())) {
        last = std::max(last, sqlite3_column_int64(rows.get(), 0));
        postings.add(sqlite3_column_int64(rows.get(), 0),
                     reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), 1)),
                     sqlite3_column_bytes(rows.get(), 1));
    }
    return last;
}

// Runs `body` in the caller's transaction, or in one of its own.
template <typename F> auto in_write_transaction(SqliteConnection& conn, F&& body)
{
    const bool own = !conn.in_transaction();
    if (own)
        conn.execute(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        auto result = body();
        if (own)
            conn.commit();
        return result;
    } catch (...) {
        if (own)
            conn.rollback();
        throw;
    }
}

// Moves the mark and makes sure the writes below it are watched (in the
// caller's transaction, so a mark never exists without its triggers).
void set_mark(SqliteConnection& conn, qint64 upto)
{
    conn.execute(QStringLiteral("INSERT OR REPLACE INTO name_gram_mark(id, upto) VALUES(1, ?)"), {upto});
    static const char kTriggers[] = "CREATE TRIGGER IF NOT EXISTS tr_files_gram_insert AFTER INSERT ON files "
                                    "WHEN new.rowid <= (SELECT upto FROM name_gram_mark) "
                                    "BEGIN INSERT OR IGNORE INTO name_gram_dirty(file_rowid) VALUES(new.rowid); END;"
                                    "CREATE TRIGGER IF NOT EXISTS tr_files_gram_rename AFTER UPDATE OF name ON files "
                                    "WHEN new.rowid <= (SELECT upto FROM name_gram_mark) "
                                    "BEGIN INSERT OR IGNORE INTO name_gram_dirty(file_rowid) VALUES(new.rowid); END;";
    sqlite3* db = conn.handle();
    if (sqlite3_exec(db, kTriggers, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw SqliteError(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
}

qint64 scalar_or(SqliteConnection& conn, const QString& sql, qint64 fallback)
{
    const auto v = conn.scalar(sql);
    return v && !v->isNull() ? v->toLongLong() : fallback;
}

} // namespace name_gram_index_detail

using namespace name_gram_index_detail;

const char* NameGramIndex::schema_sql()
{
    return "CREATE TABLE IF NOT EXISTS name_grams(gram INTEGER NOT NULL, seg INTEGER NOT NULL, "
           "rowids BLOB NOT NULL, PRIMARY KEY(gram, seg)) WITHOUT ROWID;"
           "CREATE TABLE IF NOT EXISTS name_gram_mark(id INTEGER PRIMARY KEY CHECK(id=1), upto INTEGER NOT NULL);"
           "CREATE TABLE IF NOT EXISTS name_gram_dirty(file_rowid INTEGER PRIMARY KEY);";
}

QByteArray NameGramIndex::folded(const QString& text)
{
    QByteArray out = text.toUtf8();
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

void NameGramIndex::reset(SqliteConnection& conn)
{
    // One write: another writer's pieces made between the mark going and the
    // pieces going would leave their mark over rows no piece names.
    in_write_transaction(conn, [&] {
        conn.execute(QStringLiteral("DELETE FROM name_gram_mark"));
        conn.execute(QStringLiteral("DELETE FROM name_gram_dirty"));
        conn.execute(QStringLiteral("DELETE FROM name_grams"));
        // Without a mark nothing is covered, so no write needs watching; a
        // build then appends its rows without a trigger call per row.
        conn.execute(QStringLiteral("DROP TRIGGER IF EXISTS tr_files_gram_insert"));
        conn.execute(QStringLiteral("DROP TRIGGER IF EXISTS tr_files_gram_rename"));
        return 0;
    });
}

quint64 NameGramIndex::covered_names_digest(SqliteConnection& conn)
{
    sqlite3* db = conn.handle();
    StmtPtr rows = prepare_gram_stmt(db, "SELECT rowid, name FROM files WHERE rowid <= ?");
    sqlite3_bind_int64(rows.get(), 1, mark_of(conn));
    // A sum of per-row hashes: the order rows are read in does not matter.
    quint64 digest = 0;
    while (sqlite_step_row(db, rows.get())) {
        const auto* name = static_cast<const unsigned char*>(sqlite3_column_blob(rows.get(), 1));
        quint64 h = 0xcbf29ce484222325ULL ^ quint64(sqlite3_column_int64(rows.get(), 0));
        for (int i = 0, n = sqlite3_column_bytes(rows.get(), 1); i < n; ++i)
            h = (h ^ name[i]) * 0x100000001b3ULL;
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        digest += h;
    }
    return digest;
}

bool NameGramIndex::missing(SqliteConnection& conn)
{
    return !conn.scalar(QStringLiteral("SELECT 1 FROM name_gram_mark")).has_value()
        && conn.scalar(QStringLiteral("SELECT 1 FROM files LIMIT 1")).has_value()
        && !conn.scalar(QStringLiteral("SELECT 1 FROM roots WHERE ready=0 LIMIT 1")).has_value();
}

qint64 NameGramIndex::mark_of(SqliteConnection& conn)
{
    return scalar_or(conn, QStringLiteral("SELECT upto FROM name_gram_mark"), 0);
}

void NameGramIndex::extend(SqliteConnection& conn)
{
    sqlite3* db = conn.handle();
    in_write_transaction(conn, [&] {
        if (scalar_or(conn, QStringLiteral("SELECT COUNT(DISTINCT seg) FROM name_grams"), 0) >= MAX_SEGMENTS)
            reset(conn);
        const qint64 upto = mark_of(conn);
        const qint64 last = scalar_or(conn, QStringLiteral("SELECT COALESCE(MAX(rowid),0) FROM files"), 0);
        const qint64 dirty = scalar_or(conn, QStringLiteral("SELECT COUNT(*) FROM name_gram_dirty"), 0);
        const bool marked = conn.scalar(QStringLiteral("SELECT 1 FROM name_gram_mark")).has_value();
        if (marked && last <= upto && dirty == 0)
            return 0;
        qint64 seg = scalar_or(conn, QStringLiteral("SELECT COALESCE(MAX(seg),0)+1 FROM name_grams"), 1);
        StmtPtr insert = prepare_gram_stmt(db, kInsertSegment);
        NameGramPostings postings(
            [&](NameGramPostings::Segment&& segment) { write_segment(db, insert.get(), seg++, segment); });
        // Dirty rows first: each segment's lists must rise.
        feed_rows(db,
                  "SELECT f.rowid, f.name FROM name_gram_dirty g JOIN files f ON f.rowid=g.file_rowid "
                  "WHERE g.file_rowid <= ? ORDER BY g.file_rowid",
                  upto, postings);
        postings.flush();
        feed_rows(db, "SELECT rowid, name FROM files WHERE rowid > ? ORDER BY rowid", upto, postings);
        postings.flush();
        conn.execute(QStringLiteral("DELETE FROM name_gram_dirty"));
        set_mark(conn, last);
        return 0;
    });
}

NameGramIndex::Gathered NameGramIndex::gather(SqliteConnection& conn, qint64 after)
{
    Gathered out;
    out.after = after;
    NameGramPostings postings([&](NameGramPostings::Segment&& segment) { out.segments.push_back(std::move(segment)); });
    out.last =
        feed_rows(conn.handle(), "SELECT rowid, name FROM files WHERE rowid > ? ORDER BY rowid", after, postings);
    postings.flush();
    return out;
}

bool NameGramIndex::store(SqliteConnection& conn, Gathered&& gathered)
{
    sqlite3* db = conn.handle();
    return in_write_transaction(conn, [&] {
        // Only a gathering of exactly the rows past the mark, up to the last row, fits.
        const qint64 last = scalar_or(conn, QStringLiteral("SELECT COALESCE(MAX(rowid),0) FROM files"), 0);
        if (mark_of(conn) != gathered.after || last != gathered.last
            || scalar_or(conn, QStringLiteral("SELECT COUNT(DISTINCT seg) FROM name_grams"), 0) >= MAX_SEGMENTS)
            return false;
        qint64 seg = scalar_or(conn, QStringLiteral("SELECT COALESCE(MAX(seg),0)+1 FROM name_grams"), 1);
        StmtPtr insert = prepare_gram_stmt(db, kInsertSegment);
        for (const NameGramPostings::Segment& segment : gathered.segments)
            write_segment(db, insert.get(), seg++, segment);
        set_mark(conn, gathered.last);
        return true;
    });
}

std::optional<NameGramIndex::Candidates> NameGramIndex::candidates(SqliteConnection& conn, const QStringList& keywords,
                                                                   const std::function<bool()>& cancelled,
                                                                   int common_share)
{
    std::vector<quint32> grams;
    for (const QString& k : keywords) {
        const QByteArray f = folded(k);
        for (qsizetype i = 0; i + 3 <= f.size(); ++i)
            grams.push_back(NameGramPostings::piece_at(f.constData() + i));
    }
    std::sort(grams.begin(), grams.end());
    grams.erase(std::unique(grams.begin(), grams.end()), grams.end());
    if (grams.empty())
        return std::nullopt;
    const auto mark = conn.scalar(QStringLiteral("SELECT upto FROM name_gram_mark"));
    if (!mark)
        return std::nullopt;
    Candidates out;
    out.upto = mark->toLongLong();
    sqlite3* db = conn.handle();
    // When even the rarest piece is in a large share of the names, reading
    // the names in order finds the rows sooner than decoding the lists. A
    // dense list takes about a byte per row; length() reads no blob.
    std::vector<std::pair<qint64, quint32>> by_size; // bytes of its lists, piece
    {
        StmtPtr size = prepare_gram_stmt(db, "SELECT COALESCE(SUM(length(rowids)),0) FROM name_grams WHERE gram=?");
        for (quint32 gram : grams) {
            sqlite3_reset(size.get());
            sqlite3_bind_int64(size.get(), 1, gram);
            by_size.emplace_back(sqlite_step_row(db, size.get()) ? sqlite3_column_int64(size.get(), 0) : 0, gram);
        }
        std::sort(by_size.begin(), by_size.end());
        if (out.upto >= COMMON_MIN_ROWS && by_size.front().first * common_share >= out.upto)
            return std::nullopt;
    }
    // Per segment, the rows of the rarest piece, thinned by each other
    // piece's list as it is stored: memory holds no list but the rarest. A
    // segment missing one piece has no candidate.
    std::map<qint64, std::vector<qint64>> by_seg;
    StmtPtr lists = prepare_gram_stmt(db, "SELECT seg, rowids FROM name_grams WHERE gram=?");
    for (std::size_t i = 0; i < by_size.size(); ++i) {
        sqlite3_reset(lists.get());
        sqlite3_bind_int64(lists.get(), 1, by_size[i].second);
        std::vector<qint64> seen;
        while (sqlite_step_row(db, lists.get())) {
            const qint64 seg = sqlite3_column_int64(lists.get(), 0);
            const auto* blob = static_cast<const unsigned char*>(sqlite3_column_blob(lists.get(), 1));
            const int bytes = sqlite3_column_bytes(lists.get(), 1);
            if (i == 0) {
                by_seg[seg] = NameGramPostings::decode(blob, bytes);
            } else if (const auto it = by_seg.find(seg); it != by_seg.end()) {
                NameGramPostings::keep_held(it->second, blob, bytes);
                seen.push_back(seg);
            }
        }
        if (i > 0)
            std::erase_if(by_seg, [&](const auto& entry) {
                return std::find(seen.begin(), seen.end(), entry.first) == seen.end();
            });
        if (cancelled && cancelled())
            return out;
    }
    // Segments in their order: their rows mostly rise from one to the next,
    // so the sort below is rarely more than a check that they do.
    for (const auto& entry : by_seg)
        out.rowids.insert(out.rowids.end(), entry.second.begin(), entry.second.end());
    if (!std::is_sorted(out.rowids.begin(), out.rowids.end()))
        std::sort(out.rowids.begin(), out.rowids.end());
    const auto from_segments = std::ptrdiff_t(out.rowids.size());
    StmtPtr dirty =
        prepare_gram_stmt(db, "SELECT file_rowid FROM name_gram_dirty WHERE file_rowid <= ? ORDER BY file_rowid");
    sqlite3_bind_int64(dirty.get(), 1, out.upto);
    while (sqlite_step_row(db, dirty.get()))
        out.rowids.push_back(sqlite3_column_int64(dirty.get(), 0));
    std::inplace_merge(out.rowids.begin(), out.rowids.begin() + from_segments, out.rowids.end());
    out.rowids.erase(std::unique(out.rowids.begin(), out.rowids.end()), out.rowids.end());
    while (!out.rowids.empty() && out.rowids.back() > out.upto)
        out.rowids.pop_back();
    return out;
}

} // namespace brindle
