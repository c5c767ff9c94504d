#pragma once
// `iter_filter`: the indexed entries of one root whose names hold every
// keyword (literally: "%", "_" and the escape character match themselves)
// and, when given, are of one kind. Nothing runs before the first next();
// rows are stepped one at a time; the read connection is closed at the end,
// on an error and when the query is dropped. A cancel check polled inside
// SQLite stops a scan within milliseconds and ends the query quietly. Used
// by one thread.
//
// Keyword rows come in rowid order. Where the partition's name index can
// narrow the keywords, the rows it names are read one by one and the rows
// past it scanned; otherwise every name is scanned. Both test each row with
// the same LIKE conditions, so both give the same rows, limit included.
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
                    std::function<bool()> cancel_check);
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
    // Off: keyword queries always scan every name (the reference the name
    // index is held to).
    void set_use_name_index(bool on) { use_name_index_ = on; }

private:
    struct Statement;
    void start();
    void finish();
    std::optional<FileResultRow> step_candidates();
    std::optional<FileResultRow> step_scan();
    FileResultRow row_of(sqlite3_stmt* stmt) const;

    FileIndexStore* store_;
    QString root_;
    QStringList keywords_;
    std::optional<int> kind_;
    std::function<bool()> cancel_;
    bool use_name_index_ = true;
    bool started_ = false;
    bool done_ = false;
    std::shared_ptr<SqliteConnection> conn_;
    QString columns_;    // the select list and join
    QString from_;       // the join alone
    QString conditions_; // root, kind and keyword tests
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
