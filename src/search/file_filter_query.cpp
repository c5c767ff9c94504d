#include "search/file_filter_query.h"

#include "Calendar/core/sqlite_connection.h"
#include "Calendar/search_support/path_policy.h"
#include "Calendar/search_support/search_constants.h"
#include "search/file_index_store.h"
#include "search/index_schema.h"

namespace brindle {

namespace file_filter_query_detail {
constexpr int kProgressSteps = 20000;
} // namespace file_filter_query_detail

FileFilterQuery::FileFilterQuery(FileIndexStore* store, QString root, QStringList keywords, std::optional<int> kind,
                                 std::function<bool()> cancel_check)
    : store_(store), root_(std::move(root)), keywords_(std::move(keywords)), kind_(kind),
      cancel_(std::move(cancel_check))
{
}

FileFilterQuery::FileFilterQuery(FileFilterQuery&&) noexcept = default;

FileFilterQuery::~FileFilterQuery()
{
    finish();
}

QString FileFilterQuery::like_pattern(const QString& keyword)
{
    QString escaped;
    escaped.reserve(keyword.size() + 4);
    for (const QChar c : keyword) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped.append(QLatin1Char('\\'));
        escaped.append(c);
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

void FileFilterQuery::finish()
{
    query_.reset();
    if (conn_) {
        try {
            conn_->set_progress_handler(0, {});
        } catch (...) {
        }
        conn_.reset();
    }
    done_ = true;
}

void FileFilterQuery::start()
{
    started_ = true;
    conn_ = store_->read_conn(root_);
    const auto rid = conn_->scalar(QStringLiteral("SELECT id FROM roots WHERE root=?"), {FileIndexStore::_key(root_)});
    if (!rid) {
        finish();
        return;
    }
    // With keywords "+" keeps SQLite off the (root_id, kind) index: such a scan
    // reads every row anyway, and a plain table scan does it at half the cost.
    QStringList conditions{keywords_.isEmpty() ? QStringLiteral("f.root_id=?") : QStringLiteral("+f.root_id=?")};
    SqlParams params{*rid};
    if (kind_) {
        conditions.append(QStringLiteral("f.kind=?"));
        params.push_back(*kind_);
    }
    ensure_name_index(*conn_);
    for (const QString& k : keywords_) {
        conditions.append(QStringLiteral("f.name LIKE ? ESCAPE '\\'"));
        params.push_back(like_pattern(k));
    }
    params.push_back(keywords_.isEmpty() ? DEFAULT_RESULT_ROWS : FILTER_SCAN_CAP);
    const QString sql = QStringLiteral("SELECT f.name, d.path, f.size, f.mtime, f.kind FROM files f "
                                       "JOIN dirs d ON f.dir=d.id WHERE ")
        + conditions.join(QStringLiteral(" AND ")) + QStringLiteral(" LIMIT ?");
    if (cancel_)
        conn_->set_progress_handler(file_filter_query_detail::kProgressSteps, cancel_);
    query_ = std::make_unique<SqliteQuery>(conn_->query(sql, params));
}

std::optional<FileResultRow> FileFilterQuery::next()
{
    if (done_)
        return std::nullopt;
    try {
        if (!started_)
            start();
        if (done_)
            return std::nullopt;
        if (!query_->next()) {
            finish();
            return std::nullopt;
        }
        FileResultRow row;
        row.name = query_->text(0);
        row.dirname = query_->text(1);
        row.size = query_->is_null(2) ? 0 : query_->integer(2);
        row.mtime = query_->is_null(3) ? 0.0 : double(query_->integer(3)) / 1000.0;
        row.is_dir = query_->integer(4) == KIND_FOLDER;
        row.full = PathPolicy::current().join_dir_name(row.dirname, row.name);
        return row;
    } catch (const SqliteError& e) {
        finish();
        if (e.interrupted())
            return std::nullopt;
        throw;
    } catch (...) {
        finish();
        throw;
    }
}

} // namespace brindle
