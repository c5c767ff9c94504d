#pragma once
// `iter_filter`: the indexed entries of one root whose names hold every
// keyword (literally: "%", "_" and the escape character match themselves)
// and, when given, are of one kind. Nothing runs before the first next();
// rows are stepped one at a time; the read connection is closed at the end,
// on an error and when the query is dropped. A cancel check polled inside
// SQLite stops a scan within milliseconds and ends the query quietly. Used
// by one thread.
//
// Rows come in rowid order, but for an empty query of every kind in a built
// root: by folder id, then name (the order its unique index gives). Where the partition's name index can
// narrow the keywords, the rows it names are read one by one and the rows
// past it scanned; otherwise every name is scanned. Both test each row with
// the same LIKE conditions, so both give the same rows, limit included.
// Rows in the folders left out (roots inside this one, listed under
// their own) are never given nor counted.
#include "search/file_index_types.h"

#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3_stmt;

namespace brindle {

class FileIndexStore;
class SqliteConnection;

class FileFilterQuery {
public:
    FileFilterQuery(FileIndexStore* store, QString root, QStringList keywords, std::optional<int> kind,
                    std::function<bool()> cancel_check, QStringList left_out = {});
    FileFilterQuery(FileFilterQuery&&) noexcept;
    FileFilterQuery& operator=(FileFilterQuery&&) = delete;
    ~FileFilterQuery();

    // The next row, or no value at the end. Database errors other than the
    // interruption throw SqliteError after the clean-up.
    std::optional<FileResultRow> next();
    // How many entries match, with no limit: the true total of a query
    // whose rows stop at the limit. Use it on a query not stepped yet; it
    // closes the query. A cancelled count gives no value.
    std::optional<qint64> count_all();

    static QString like_pattern(const QString& keyword);
    // One SQL test per folder of `left_out` that the root's rows hold: that
    // the folder path `column` is that folder or lies below it. Each test's
    // values are appended to `params`, in order.
    static QStringList within_tests(SqliteConnection& conn, qint64 root_id, const QStringList& left_out,
                                    const QString& column, std::vector<QVariant>& params);
    // How many rows next() gives at most.
    static int row_limit(const QStringList& keywords);
    // Whether the rows of a built root come by folder and name, not rowid.
    static bool in_folder_order(const QStringList& keywords, std::optional<int> kind);
    // Where an entry stands in that order.
    struct Place {
        qint64 rowid = 0;
        qint64 dir_id = 0;
        QByteArray name_utf8;
    };
    static bool comes_before(const Place& a, const Place& b, bool folder_order);
    // The test the query makes on one entry, for the filter worker's
    // keywords (lowered as it lowers them): SQLite's LIKE folds ASCII
    // letters alone.
    static bool takes(const QString& name, int kind, const QStringList& keywords, std::optional<int> kind_filter);
    // Off: keyword queries always scan every name (the reference the name
    // index is held to).
    void set_use_name_index(bool on) { use_name_index_ = on; }

private:
    struct Statement;
    // `common_share`: as NameGramIndex::candidates takes it.
    void start(int common_share);
    void finish();
    std::optional<FileResultRow> step_candidates();
    std::optional<FileResultRow> step_scan();
    FileResultRow row_of(sqlite3_stmt* stmt) const;

    FileIndexStore* store_;
    QString root_;
    QStringList keywords_;
    std::optional<int> kind_;
    std::function<bool()> cancel_;
    QStringList left_out_;
    bool use_name_index_ = true;
    bool started_ = false;
    bool done_ = false;
    std::shared_ptr<SqliteConnection> conn_;
    QString columns_;    // the select list and join
    QString from_;       // the join alone
    QString conditions_; // root, kind and keyword tests
    QString order_;
    std::vector<QVariant> params_;
    qint64 limit_ = 0;
    qint64 returned_ = 0;
    std::vector<qint64> candidates_;
    std::size_t next_candidate_ = 0;
    qint64 scan_after_ = 0; // the scan reads rows past this rowid
    std::unique_ptr<Statement> by_rowid_;
    std::unique_ptr<Statement> scan_;
};

} // namespace brindle
