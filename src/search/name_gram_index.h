#pragma once
// A trigram index over the names of a partition's `files` rows, so that a
// keyword query reads the few rows holding the keyword's three-byte pieces
// instead of every name. It only narrows: each candidate is still tested
// with the query's own LIKE conditions, so a stale posting costs a lookup,
// never a wrong row.
//
// Names are folded as LIKE compares them (ASCII letters to lower case, every
// other character as it is) and cut into three-byte windows of their UTF-8
// text; one CJK character is such a window. Postings are rowid lists in
// segments (`name_grams`); `name_gram_mark`.`upto` is the last rowid the
// segments cover. Rows past it are scanned; rows at or below it written
// after their segment was made (a name changed, a freed rowid reused) are
// listed in `name_gram_dirty` by triggers, so every write path of the index
// keeps the rule without knowing of it. No mark means no index: queries scan.
#include <QByteArray>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace brindle {

class SqliteConnection;

class NameGramIndex {
public:
    // Rows per segment while postings are gathered: bounds their memory.
    static constexpr int SEGMENT_ROWS = 262144;
    // Past this many segments the next extension rebuilds them as one.
    static constexpr int MAX_SEGMENTS = 24;

    // Tables and triggers, part of the schema script ("IF NOT EXISTS").
    static const char* schema_sql();

    // Posts the rows past the mark and the dirty rows as new segments and
    // moves the mark to the last row. In the caller's transaction, or in one
    // of its own when none is open.
    static void extend(SqliteConnection& conn);
    // Forgets every posting: queries scan until the next extend.
    static void reset(SqliteConnection& conn);
    // After rows were deleted: brings the mark down to the last row, so the
    // rows a build appends next count as past the mark instead of each being
    // listed as dirty.
    static void trim(SqliteConnection& conn);

    struct Candidates {
        std::vector<qint64> rowids;  // ascending, each at most `upto`
        qint64 upto = 0;
    };
    // The rows at or below the mark whose names may hold every keyword; no
    // value when the index cannot narrow the query (no mark, or no keyword
    // of three bytes or more). `cancelled` is polled between segments.
    static std::optional<Candidates> candidates(SqliteConnection& conn, const QStringList& keywords,
                                                const std::function<bool()>& cancelled);

    // A name or keyword as the index compares it.
    static QByteArray folded(const QString& text);
};

} // namespace brindle
