#include "search/file_filter_query.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/sqlite_connection.h"
#include "Calendar/search_support/path_policy.h"
#include "Calendar/search_support/search_constants.h"
#include "platform/fs_name_codec.h"
#include "search/file_index_store.h"
#include "search/index_paths.h"
#include "search/index_schema.h"
#include "search/name_gram_index.h"
#include "search/rowid_list_feed.h"

#include <sqlite3.h>

namespace brindle {

namespace file_filter_query_detail {
constexpr int kProgressSteps = 20000;
// Keyword rows come by rowid: files outside, each one's folder looked up.
constexpr char kKeywordJoin[] = "files f CROSS JOIN dirs d ON f.dir=d.id";

// Runs one step of a query: any error finishes it first, and an
// interruption (the cancel check) ends it quietly with no value.
template <class F>
auto finishing_on_error(FileFilterQuery& query, void (FileFilterQuery::*finish)(), F&& step) -> decltype(step())
{
    try {
        return step();
    } catch (const SqliteError& e) {
        (query.*finish)();
        if (e.interrupted())
            return std::nullopt;
        throw;
    } catch (...) {
        (query.*finish)();
        throw;
    }
}

} // namespace file_filter_query_detail

using file_filter_query_detail::finishing_on_error;
using file_filter_query_detail::kKeywordJoin;

struct FileFilterQuery::Statement {
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;

    Statement(sqlite3* handle, const QString& sql) : db_(handle)
    {
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &stmt_, nullptr) != SQLITE_OK)
            throw SqliteError(sqlite3_extended_errcode(db_), sqlite3_errmsg(db_));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds `params` from parameter `first` on; texts stay owned by the caller.
    void bind(int first, const std::vector<QVariant>& params)
    {
        for (std::size_t i = 0; i < params.size(); ++i) {
            const int at = first + int(i);
            const QVariant& v = params[i];
            if (v.typeId() == QMetaType::QString) {
                const QString& text = *static_cast<const QString*>(v.constData());
                sqlite3_bind_text16(stmt_, at, text.utf16(), int(text.size() * 2), SQLITE_STATIC);
            } else {
                sqlite3_bind_int64(stmt_, at, v.toLongLong());
            }
        }
    }

    bool step() { return sqlite_step_row(db_, stmt_); }
};

FileFilterQuery::FileFilterQuery(FileIndexStore* store, QString root, QStringList keywords, std::optional<int> kind,
                                 std::function<bool()> cancel_check, QStringList left_out)
    : store_(store), root_(std::move(root)), keywords_(std::move(keywords)), kind_(kind),
      cancel_(std::move(cancel_check)), left_out_(std::move(left_out))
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

QStringList FileFilterQuery::within_tests(SqliteConnection& conn, qint64 root_id, const QStringList& left_out,
                                          const QString& column, std::vector<QVariant>& params)
{
    const QChar sep = PathPolicy::current().separator();
    QStringList tests;
    for (const QString& folder : left_out) {
        const std::optional<QString> stored = FileIndexStore::_stored_path(conn, root_id, index_normal_path(folder));
        if (!stored)
            continue; // the root holds nothing in it
        // The folder, or a path that goes on with a separator: in byte order
        // those lie between folder + sep and folder + the next character.
        tests.append(QStringLiteral("(%1=? OR (%1>? AND %1<?))").arg(column));
        params.push_back(*stored);
        params.push_back(*stored + sep);
        params.push_back(*stored + QChar(sep.unicode() + 1));
    }
    return tests;
}

void FileFilterQuery::finish()
{
    by_rowid_.reset();
    scan_.reset();
    if (conn_) {
        try {
            if (conn_->in_transaction())
                conn_->rollback();
        } catch (const std::exception&) {
            _log_exc(QStringLiteral("FileFilterQuery.finish.rollback"));
        }
        try {
            conn_->set_progress_handler(0, {});
        } catch (const std::exception&) {
            _log_exc(QStringLiteral("FileFilterQuery.finish.set_progress_handler"));
        }
        conn_.reset();
    }
    done_ = true;
}

void FileFilterQuery::start(int common_share)
{
    started_ = true;
    conn_ = store_->read_conn(root_);
    const auto rid = conn_->scalar(QStringLiteral("SELECT id FROM roots WHERE root=?"), {FileIndexStore::_key(root_)});
    if (!rid) {
        finish();
        return;
    }
    limit_ = row_limit(keywords_);
    // With keywords "+" keeps SQLite off the (root_id, kind) index: such a scan
    // reads every row anyway, and a plain table scan does it at half the cost.
    QStringList conditions{keywords_.isEmpty() ? QStringLiteral("f.root_id=?") : QStringLiteral("+f.root_id=?")};
    params_ = {*rid};
    if (kind_) {
        conditions.append(kind_filter_sql(QStringLiteral("f.kind"), *kind_));
        params_.push_back(*kind_);
    }
    for (const QString& k : keywords_) {
        const QString pattern = like_pattern(k);
        // LIKE checks its escape character on every row: only a keyword
        // with a wildcard in it needs one.
        conditions.append(pattern.size() == k.size() + 2 ? QStringLiteral("f.name LIKE ?")
                                                         : QStringLiteral("f.name LIKE ? ESCAPE '\\'"));
        params_.push_back(pattern);
    }
    // "+" keeps the planner on the plan it takes without the test.
    const QStringList within = within_tests(*conn_, rid->toLongLong(), left_out_, QStringLiteral("+d.path"), params_);
    if (!within.isEmpty())
        conditions.append(QStringLiteral("NOT (") + within.join(QStringLiteral(" OR ")) + QLatin1Char(')'));
    conditions_ = conditions.join(QStringLiteral(" AND "));
    if (cancel_)
        conn_->set_progress_handler(file_filter_query_detail::kProgressSteps, cancel_);
    const QString select = QStringLiteral("SELECT f.name, d.path, f.size, f.mtime, f.kind, f.rowid, f.dir ");
    if (keywords_.isEmpty()) {
        from_ = QStringLiteral("FROM files f JOIN dirs d ON f.dir=d.id ");
        columns_ = select + from_;
        // The order the indexes give anyway, named so that a live change can
        // be placed among the rows; a root being built has no indexes, and
        // its rows come in table order.
        const bool folder_index =
            conn_->scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='index' AND name='ux_files'"))
                .has_value();
        order_ = in_folder_order(keywords_, kind_) && folder_index ? QStringLiteral(" ORDER BY f.dir, f.name")
                                                                   : QStringLiteral(" ORDER BY f.rowid");
        return;
    }
    order_ = QStringLiteral(" ORDER BY f.rowid");
    // Keyword rows in rowid order (files outside, dirs looked up), so the
    // narrowed read and the full scan agree on which rows the limit keeps.
    from_ = QStringLiteral("FROM ") + QLatin1String(kKeywordJoin) + QLatin1Char(' ');
    columns_ = select + from_;
    if (!use_name_index_)
        return;
    // One snapshot for the name index and the rows it names.
    conn_->execute(QStringLiteral("BEGIN"));
    std::optional<NameGramIndex::Candidates> narrowed;
    try {
        narrowed = NameGramIndex::candidates(*conn_, keywords_, cancel_, common_share);
    } catch (const SqliteError& e) {
        if (e.interrupted())
            throw;
        narrowed.reset(); // a database without the name index: scan
    }
    if (!narrowed)
        return;
    candidates_ = std::move(narrowed->rowids);
    scan_after_ = narrowed->upto;
    by_rowid_ =
        std::make_unique<Statement>(conn_->handle(), columns_ + QStringLiteral("WHERE f.rowid=? AND ") + conditions_);
    by_rowid_->bind(2, params_);
}

FileResultRow FileFilterQuery::row_of(sqlite3_stmt* stmt) const
{
    FileResultRow row;
    row.name = utf8_text_keeping_bom(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                                     sqlite3_column_bytes(stmt, 0));
    row.dirname = utf8_text_keeping_bom(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)),
                                        sqlite3_column_bytes(stmt, 1));
    row.size = sqlite3_column_type(stmt, 2) == SQLITE_NULL ? 0 : sqlite3_column_int64(stmt, 2);
    row.mtime = sqlite3_column_type(stmt, 3) == SQLITE_NULL ? 0.0 : double(sqlite3_column_int64(stmt, 3)) / 1000.0;
    row.is_dir = sqlite3_column_int64(stmt, 4) == KIND_FOLDER;
    row.full = PathPolicy::current().join_dir_name(row.dirname, row.name);
    row.rowid = sqlite3_column_int64(stmt, 5);
    row.dir_id = sqlite3_column_int64(stmt, 6);
    return row;
}

std::optional<FileResultRow> FileFilterQuery::step_candidates()
{
    while (next_candidate_ < candidates_.size()) {
        if (cancel_ && cancel_())
            return std::nullopt;
        // Only the rowid is bound again: rebinding a LIKE pattern would make
        // SQLite compile the statement anew.
        sqlite3_reset(by_rowid_->stmt_);
        sqlite3_bind_int64(by_rowid_->stmt_, 1, candidates_[next_candidate_++]);
        if (by_rowid_->step())
            return row_of(by_rowid_->stmt_);
    }
    return std::nullopt;
}

std::optional<FileResultRow> FileFilterQuery::step_scan()
{
    if (!scan_) {
        QString sql = columns_ + QStringLiteral("WHERE ");
        if (by_rowid_)
            sql += QStringLiteral("f.rowid>? AND ");
        sql += conditions_ + order_ + QStringLiteral(" LIMIT ?");
        scan_ = std::make_unique<Statement>(conn_->handle(), sql);
        int at = 1;
        if (by_rowid_)
            sqlite3_bind_int64(scan_->stmt_, at++, scan_after_);
        scan_->bind(at, params_);
        sqlite3_bind_int64(scan_->stmt_, at + int(params_.size()), limit_ - returned_);
    }
    if (scan_->step())
        return row_of(scan_->stmt_);
    return std::nullopt;
}

int FileFilterQuery::row_limit(const QStringList& keywords)
{
    return keywords.isEmpty() ? DEFAULT_RESULT_ROWS : FILTER_SCAN_CAP;
}

bool FileFilterQuery::in_folder_order(const QStringList& keywords, std::optional<int> kind)
{
    return keywords.isEmpty() && !kind;
}

bool FileFilterQuery::comes_before(const Place& a, const Place& b, bool folder_order)
{
    if (!folder_order)
        return a.rowid < b.rowid;
    // SQLite's BINARY collation: the UTF-8 bytes.
    return a.dir_id != b.dir_id ? a.dir_id < b.dir_id : a.name_utf8 < b.name_utf8;
}

bool FileFilterQuery::takes(const QString& name, int kind, const QStringList& keywords, std::optional<int> kind_filter)
{
    if (kind_filter && *kind_filter != kind)
        return false;
    const auto ascii_folded = [](QString text) {
        for (QChar& c : text)
            if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                c = QChar(c.unicode() + ('a' - 'A'));
        return text;
    };
    const QString folded = ascii_folded(name);
    for (const QString& k : keywords)
        if (!folded.contains(ascii_folded(k.toLower()), Qt::CaseSensitive))
            return false;
    return true;
}

std::optional<qint64> FileFilterQuery::count_all()
{
    if (started_ || done_)
        return std::nullopt;
    return finishing_on_error(*this, &FileFilterQuery::finish, [this]() -> std::optional<qint64> {
        start(NameGramIndex::COUNT_COMMON_SHARE);
        if (done_)
            return 0;
        qint64 count = 0;
        // The rows the name index names, then the rows past it: the same
        // rows next() would step through.
        QString sql = QStringLiteral("SELECT COUNT(*) ") + from_ + QStringLiteral("WHERE ");
        if (by_rowid_) {
            if (cancel_ && cancel_()) {
                finish();
                return std::nullopt;
            }
            RowidListFeed::register_on(conn_->handle());
            Statement named(conn_->handle(),
                            QStringLiteral("SELECT COUNT(*) FROM %1(?) r CROSS JOIN %2 WHERE "
                                           "f.rowid=r.value AND ")
                                    .arg(QLatin1String(RowidListFeed::NAME), QLatin1String(kKeywordJoin))
                                + conditions_);
            RowidListFeed::bind(named.stmt_, 1, &candidates_);
            named.bind(2, params_);
            if (named.step())
                count += sqlite3_column_int64(named.stmt_, 0);
            sql += QStringLiteral("f.rowid>? AND ");
        }
        sql += conditions_;
        Statement total(conn_->handle(), sql);
        int at = 1;
        if (by_rowid_)
            sqlite3_bind_int64(total.stmt_, at++, scan_after_);
        total.bind(at, params_);
        if (total.step())
            count += sqlite3_column_int64(total.stmt_, 0);
        finish();
        return count;
    });
}

std::optional<FileResultRow> FileFilterQuery::next()
{
    if (done_)
        return std::nullopt;
    return finishing_on_error(*this, &FileFilterQuery::finish, [this]() -> std::optional<FileResultRow> {
        if (!started_)
            start(NameGramIndex::COMMON_SHARE);
        if (done_ || returned_ >= limit_) {
            finish();
            return std::nullopt;
        }
        std::optional<FileResultRow> row;
        if (by_rowid_)
            row = step_candidates();
        if (!row && !(cancel_ && cancel_()))
            row = step_scan();
        if (!row) {
            finish();
            return std::nullopt;
        }
        ++returned_;
        return row;
    });
}

} // namespace brindle
