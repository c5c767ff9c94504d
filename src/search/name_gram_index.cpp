#include "search/name_gram_index.h"

#include "Calendar/core/sqlite_connection.h"

#include <algorithm>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <unordered_map>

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

// One step; false at the end of the rows.
bool step_gram_stmt(sqlite3* db, sqlite3_stmt* stmt)
{
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw SqliteError(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
}

quint32 gram_at(const char* p)
{
    return (quint32(quint8(p[0])) << 16) | (quint32(quint8(p[1])) << 8) | quint32(quint8(p[2]));
}

void put_varint(std::string& out, quint64 v)
{
    while (v >= 0x80) {
        out.push_back(char(quint8(v) | 0x80));
        v >>= 7;
    }
    out.push_back(char(quint8(v)));
}

// Rowids of one posting list; a list cut short ends where the bytes do.
std::vector<qint64> decode_postings(const unsigned char* p, int n)
{
    std::vector<qint64> out;
    qint64 last = 0;
    quint64 v = 0;
    int shift = 0;
    for (int i = 0; i < n; ++i) {
        v |= quint64(p[i] & 0x7f) << shift;
        if (p[i] & 0x80) {
            shift += 7;
            if (shift > 63)
                break;
            continue;
        }
        last += qint64(v);
        out.push_back(last);
        v = 0;
        shift = 0;
    }
    return out;
}

struct Posting {
    qint64 last = 0;
    std::string bytes;
};

class SegmentWriter {
public:
    SegmentWriter(sqlite3* db, qint64 first_seg)
        : db_(db), seg_(first_seg),
          insert_(prepare_gram_stmt(db, "INSERT OR REPLACE INTO name_grams(gram, seg, rowids) VALUES(?,?,?)"))
    {
    }

    // `utf8` as stored; folded here as NameGramIndex::folded folds.
    void add(qint64 rowid, const char* utf8, int bytes)
    {
        folded_.assign(utf8, std::size_t(bytes));
        for (char& c : folded_)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        const char* p = folded_.data();
        for (std::size_t i = 0; i + 3 <= folded_.size(); ++i) {
            Posting& post = postings_[gram_at(p + i)];
            if (post.last == rowid)
                continue;  // a piece found twice in one name
            put_varint(post.bytes, quint64(rowid - post.last));
            post.last = rowid;
        }
        if (++rows_ >= NameGramIndex::SEGMENT_ROWS)
            flush();
    }

    void flush()
    {
        for (const auto& [gram, post] : postings_) {
            sqlite3_reset(insert_.get());
            sqlite3_bind_int64(insert_.get(), 1, gram);
            sqlite3_bind_int64(insert_.get(), 2, seg_);
            sqlite3_bind_blob(insert_.get(), 3, post.bytes.data(), int(post.bytes.size()), SQLITE_STATIC);
            step_gram_stmt(db_, insert_.get());
        }
        if (!postings_.empty())
            ++seg_;
        postings_.clear();
        rows_ = 0;
    }

private:
    sqlite3* db_;
    qint64 seg_;
    StmtPtr insert_;
    std::unordered_map<quint32, Posting> postings_;
    std::string folded_;
    int rows_ = 0;
};

qint64 scalar_or(SqliteConnection& conn, const QString& sql, qint64 fallback)
{
    const auto v = conn.scalar(sql);
    return v && !v->isNull() ? v->toLongLong() : fallback;
}

void post_rows(sqlite3* db, const char* sql, qint64 bound, SegmentWriter& writer)
{
    StmtPtr rows = prepare_gram_stmt(db, sql);
    sqlite3_bind_int64(rows.get(), 1, bound);
    while (step_gram_stmt(db, rows.get())) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), 1));
        const int bytes = sqlite3_column_bytes(rows.get(), 1);
        writer.add(sqlite3_column_int64(rows.get(), 0), text, bytes);
    }
}

} // namespace name_gram_index_detail

using namespace name_gram_index_detail;

const char* NameGramIndex::schema_sql()
{
    return "CREATE TABLE IF NOT EXISTS name_grams(gram INTEGER NOT NULL, seg INTEGER NOT NULL, "
           "rowids BLOB NOT NULL, PRIMARY KEY(gram, seg)) WITHOUT ROWID;"
           "CREATE TABLE IF NOT EXISTS name_gram_mark(id INTEGER PRIMARY KEY CHECK(id=1), upto INTEGER NOT NULL);"
           "CREATE TABLE IF NOT EXISTS name_gram_dirty(file_rowid INTEGER PRIMARY KEY);"
           "CREATE TRIGGER IF NOT EXISTS tr_files_gram_insert AFTER INSERT ON files "
           "WHEN new.rowid <= (SELECT upto FROM name_gram_mark) "
           "BEGIN INSERT OR IGNORE INTO name_gram_dirty(file_rowid) VALUES(new.rowid); END;"
           "CREATE TRIGGER IF NOT EXISTS tr_files_gram_rename AFTER UPDATE OF name ON files "
           "WHEN new.rowid <= (SELECT upto FROM name_gram_mark) "
           "BEGIN INSERT OR IGNORE INTO name_gram_dirty(file_rowid) VALUES(new.rowid); END;";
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
    conn.execute(QStringLiteral("DELETE FROM name_gram_mark"));
    conn.execute(QStringLiteral("DELETE FROM name_gram_dirty"));
    conn.execute(QStringLiteral("DELETE FROM name_grams"));
}

void NameGramIndex::trim(SqliteConnection& conn)
{
    conn.execute(QStringLiteral("UPDATE name_gram_mark SET upto=(SELECT COALESCE(MAX(rowid),0) FROM files) "
                                "WHERE upto > (SELECT COALESCE(MAX(rowid),0) FROM files)"));
    conn.execute(QStringLiteral("DELETE FROM name_gram_dirty WHERE file_rowid > (SELECT upto FROM name_gram_mark)"));
}

void NameGramIndex::extend(SqliteConnection& conn)
{
    sqlite3* db = conn.handle();
    const bool own = !conn.in_transaction();
    if (own && sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw SqliteError(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
    try {
        if (scalar_or(conn, QStringLiteral("SELECT COUNT(DISTINCT seg) FROM name_grams"), 0) >= MAX_SEGMENTS)
            reset(conn);
        const qint64 upto = scalar_or(conn, QStringLiteral("SELECT upto FROM name_gram_mark"), 0);
        const qint64 last = scalar_or(conn, QStringLiteral("SELECT COALESCE(MAX(rowid),0) FROM files"), 0);
        const qint64 dirty = scalar_or(conn, QStringLiteral("SELECT COUNT(*) FROM name_gram_dirty"), 0);
        const bool marked = conn.scalar(QStringLiteral("SELECT 1 FROM name_gram_mark")).has_value();
        if (!marked || last > upto || dirty > 0) {
            SegmentWriter writer(db, scalar_or(conn, QStringLiteral("SELECT COALESCE(MAX(seg),0)+1 FROM name_grams"), 1));
            // Dirty rows first: each segment's lists must rise.
            post_rows(db,
                      "SELECT f.rowid, f.name FROM name_gram_dirty g JOIN files f ON f.rowid=g.file_rowid "
                      "WHERE g.file_rowid <= ? ORDER BY g.file_rowid",
                      upto, writer);
            writer.flush();
            post_rows(db, "SELECT rowid, name FROM files WHERE rowid > ? ORDER BY rowid", upto, writer);
            writer.flush();
            conn.execute(QStringLiteral("DELETE FROM name_gram_dirty"));
            conn.execute(QStringLiteral("INSERT OR REPLACE INTO name_gram_mark(id, upto) VALUES(1, ?)"), {last});
        }
        if (own)
            conn.commit();
    } catch (...) {
        if (own)
            conn.rollback();
        throw;
    }
}

std::optional<NameGramIndex::Candidates> NameGramIndex::candidates(SqliteConnection& conn,
                                                                   const QStringList& keywords,
                                                                   const std::function<bool()>& cancelled)
{
    std::vector<quint32> grams;
    for (const QString& k : keywords) {
        const QByteArray f = folded(k);
        for (qsizetype i = 0; i + 3 <= f.size(); ++i)
            grams.push_back(gram_at(f.constData() + i));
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
    // Per segment, the lists of every piece; a segment missing one piece has
    // no candidate.
    std::unordered_map<qint64, std::vector<std::vector<qint64>>> by_seg;
    StmtPtr lists = prepare_gram_stmt(db, "SELECT seg, rowids FROM name_grams WHERE gram=?");
    for (quint32 gram : grams) {
        sqlite3_reset(lists.get());
        sqlite3_bind_int64(lists.get(), 1, gram);
        while (step_gram_stmt(db, lists.get())) {
            const qint64 seg = sqlite3_column_int64(lists.get(), 0);
            const auto* blob = static_cast<const unsigned char*>(sqlite3_column_blob(lists.get(), 1));
            by_seg[seg].push_back(decode_postings(blob, sqlite3_column_bytes(lists.get(), 1)));
        }
        if (cancelled && cancelled())
            return out;
    }
    // Segments in their order: their rows mostly rise from one to the next,
    // so the union below is rarely more than a check that it is sorted.
    std::vector<qint64> segs;
    for (const auto& entry : by_seg)
        segs.push_back(entry.first);
    std::sort(segs.begin(), segs.end());
    for (const qint64 seg : segs) {
        auto& seg_lists = by_seg[seg];
        if (seg_lists.size() != grams.size())
            continue;
        std::sort(seg_lists.begin(), seg_lists.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
        std::vector<qint64> common = std::move(seg_lists.front());
        for (std::size_t i = 1; i < seg_lists.size() && !common.empty(); ++i) {
            std::vector<qint64> next;
            std::set_intersection(common.begin(), common.end(), seg_lists[i].begin(), seg_lists[i].end(),
                                  std::back_inserter(next));
            common.swap(next);
        }
        out.rowids.insert(out.rowids.end(), common.begin(), common.end());
    }
    if (!std::is_sorted(out.rowids.begin(), out.rowids.end()))
        std::sort(out.rowids.begin(), out.rowids.end());
    const auto from_segments = std::ptrdiff_t(out.rowids.size());
    StmtPtr dirty =
        prepare_gram_stmt(db, "SELECT file_rowid FROM name_gram_dirty WHERE file_rowid <= ? ORDER BY file_rowid");
    sqlite3_bind_int64(dirty.get(), 1, out.upto);
    while (step_gram_stmt(db, dirty.get()))
        out.rowids.push_back(sqlite3_column_int64(dirty.get(), 0));
    std::inplace_merge(out.rowids.begin(), out.rowids.begin() + from_segments, out.rowids.end());
    out.rowids.erase(std::unique(out.rowids.begin(), out.rowids.end()), out.rowids.end());
    while (!out.rowids.empty() && out.rowids.back() > out.upto)
        out.rowids.pop_back();
    return out;
}

} // namespace brindle
