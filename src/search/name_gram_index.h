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
// listed in `name_gram_dirty` by triggers that exist with the mark, so every
// write path of the index keeps the rule without knowing of it. No mark
// means no index (and no triggers): queries scan. A build starts by dropping
// the index and gathers it again for the whole partition at its end.
#include <QByteArray>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brindle {

class SqliteConnection;

class NameGramIndex {
public:
    // Rows per segment while postings are gathered: bounds their memory.
    static constexpr int SEGMENT_ROWS = 262144;
    // Past this many segments the next extension rebuilds them as one.
    static constexpr int MAX_SEGMENTS = 24;

    // The tables, part of the schema script ("IF NOT EXISTS").
    static const char* schema_sql();

    // Posts the rows past the mark and the dirty rows as new segments and
    // moves the mark to the last row. In the caller's transaction, or in one
    // of its own when none is open.
    static void extend(SqliteConnection& conn);
    // The last rowid the segments cover; 0 without an index.
    static qint64 mark_of(SqliteConnection& conn);

    // Postings of the rows past `after`, gathered on any connection (a
    // reader's snapshot) while the writer does other work.
    struct Gathered {
        qint64 after = 0;
        qint64 last = 0;
        std::vector<std::vector<std::pair<quint32, std::string>>> segments;
    };
    static Gathered gather(SqliteConnection& conn, qint64 after);
    // Stores a gathering and moves the mark to its last row; false (nothing
    // written) unless the mark is still `after` and no row came past `last`.
    // The caller makes sure no row it gathered changed since.
    static bool store(SqliteConnection& conn, Gathered&& gathered);

    // Which name each row the segments cover holds, as one number. VACUUM
    // may renumber rows: the segments still hold after it when this has not
    // changed.
    static quint64 covered_names_digest(SqliteConnection& conn);
    // True when the partition has rows, no build of a root is under way and
    // no index covers them (one dropped by a rewrite or a build cut short).
    static bool missing(SqliteConnection& conn);

    // Forgets every posting and drops the triggers: queries scan until the
    // next extend or store. In the caller's transaction, or in one of its own.
    static void reset(SqliteConnection& conn);
    struct Candidates {
        std::vector<qint64> rowids; // ascending, each at most `upto`
        qint64 upto = 0;
    };
    // Pieces held by at least one name in this many are not worth narrowing
    // by, in an index of at least COMMON_MIN_ROWS rows.
    static constexpr int COMMON_SHARE = 16;
    static constexpr qint64 COMMON_MIN_ROWS = 10000;

    // A count reads every match: testing the rows the rarest piece names
    // beats reading every name unless it is in a large share of them (the
    // list, held in memory, stays within that share of the rows).
    static constexpr int COUNT_COMMON_SHARE = 4;

    // The rows at or below the mark whose names may hold every keyword; no
    // value when the index cannot or need not narrow the query (no mark, no
    // keyword of three bytes or more, or every piece held by at least one
    // name in `common_share`: a scan in order then meets the rows soon).
    // `cancelled` is polled between pieces.
    static std::optional<Candidates> candidates(SqliteConnection& conn, const QStringList& keywords,
                                                const std::function<bool()>& cancelled,
                                                int common_share = COMMON_SHARE);

    // A name or keyword as the index compares it.
    static QByteArray folded(const QString& text);
};

} // namespace brindle
