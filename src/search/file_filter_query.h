#pragma once
// `iter_filter`: the indexed entries of one root whose names hold every
// keyword (literally: "%", "_" and the escape character match themselves)
// and, when given, are of one kind. Nothing runs before the first next();
// rows are stepped one at a time from the statement; the read connection is
// closed at the end, on an error and when the query is dropped. A cancel
// check polled inside SQLite stops a scan within milliseconds and ends the
// query quietly. Used by one thread.
#include "search/file_index_types.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace brindle {

class FileIndexStore;
class SqliteConnection;
class SqliteQuery;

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

    static QString like_pattern(const QString& keyword);

private:
    void start();
    void finish();

    FileIndexStore* store_;
    QString root_;
    QStringList keywords_;
    std::optional<int> kind_;
    std::function<bool()> cancel_;
    bool started_ = false;
    bool done_ = false;
    std::shared_ptr<SqliteConnection> conn_;
    std::unique_ptr<SqliteQuery> query_;
};

} // namespace brindle
