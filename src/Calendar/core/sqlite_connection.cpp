#include "Calendar/core/sqlite_connection.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/sqlite_write_gate.h"
#include "platform/fs_name_codec.h"

#include <QUrl>
#include <mutex>

#include <sqlite3.h>

namespace brindle {

namespace sqlite_connection_detail {

// Whether a statement changes rows, by its first keyword.
bool changes_rows(const QString& sql)
{
    qsizetype i = 0;
    while (i < sql.size() && sql[i].isSpace())
        ++i;
    const QString head = sql.mid(i, 7).toUpper();
    return head.startsWith(QLatin1String("INSERT")) || head.startsWith(QLatin1String("UPDATE"))
        || head.startsWith(QLatin1String("DELETE")) || head.startsWith(QLatin1String("REPLACE"));
}

int progress_trampoline(void* ctx)
{
    auto* abort = static_cast<std::function<bool()>*>(ctx);
    try {
        return (*abort)() ? 1 : 0;
    } catch (...) {
        _log_exc(QStringLiteral("progress_trampoline"));
        return 0; // a failing check counts as not cancelled
    }
}

QString column_text(sqlite3_stmt* stmt, int col)
{
    // Read as stored: SQLite's UTF-16 form would turn U+FFFE and U+FFFF
    // into U+FFFD, and QString::fromUtf8 drops a leading U+FEFF.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
    if (!p)
        return {};
    return utf8_text_keeping_bom(p, sqlite3_column_bytes(stmt, col));
}

QVariant column_value(sqlite3_stmt* stmt, int col)
{
    switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt, col)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, col));
    case SQLITE_NULL:
        return {};
    default:
        return QVariant(column_text(stmt, col));
    }
}

// A checkpoint that only copies what no reader needs takes no writer's lock.
bool passive_checkpoint(sqlite3_stmt* stmt)
{
    const char* sql = sqlite3_sql(stmt);
    return sql && QByteArray(sql).simplified().toUpper().startsWith("PRAGMA WAL_CHECKPOINT(PASSIVE)");
}

// Past this many kept statements they all go: texts built per call (a list
// of values spelled out) would otherwise pile up.
constexpr int kKeptStatements = 64;

// Puts a kept statement back for its next run, however this one ended.
class KeptRun {
public:
    explicit KeptRun(sqlite3_stmt* stmt) : stmt_(stmt) { }
    ~KeptRun()
    {
        if (!stmt_)
            return;
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    KeptRun(const KeptRun&) = delete;
    KeptRun& operator=(const KeptRun&) = delete;
    // The caller puts it back once it has read the row.
    void hand_over() { stmt_ = nullptr; }

private:
    sqlite3_stmt* stmt_;
};

} // namespace sqlite_connection_detail

// Lets go of the gate when the statement's scope ends, however it ends.
class SqliteConnection::GateSettle {
public:
    explicit GateSettle(SqliteConnection& conn) : conn_(conn) { }
    ~GateSettle() { conn_.settle_gate(); }
    GateSettle(const GateSettle&) = delete;
    GateSettle& operator=(const GateSettle&) = delete;

private:
    SqliteConnection& conn_;
};

bool SqliteError::constraint_failed() const
{
    return (code_ & 0xff) == SQLITE_CONSTRAINT;
}

bool SqliteError::interrupted() const
{
    return code_ == SQLITE_INTERRUPT
        || QString::fromUtf8(what()).contains(QLatin1String("interrupt"), Qt::CaseInsensitive);
}

SqliteQuery::SqliteQuery(SqliteQuery&& other) noexcept : db_(other.db_), stmt_(other.stmt_)
{
    other.stmt_ = nullptr;
}

SqliteQuery::~SqliteQuery()
{
    if (stmt_)
        sqlite3_finalize(stmt_);
}

bool sqlite_step_row(sqlite3* db, sqlite3_stmt* stmt)
{
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw SqliteError(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
}

bool SqliteQuery::next()
{
    if (!stmt_)
        return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const int code = sqlite3_extended_errcode(db_);
    const std::string message = sqlite3_errmsg(db_);
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    throw SqliteError(code == SQLITE_OK ? rc : code, message);
}

bool SqliteQuery::is_null(int col) const
{
    return sqlite3_column_type(stmt_, col) == SQLITE_NULL;
}
qint64 SqliteQuery::integer(int col) const
{
    return sqlite3_column_int64(stmt_, col);
}
double SqliteQuery::real(int col) const
{
    return sqlite3_column_double(stmt_, col);
}

QString SqliteQuery::text(int col) const
{
    return sqlite_connection_detail::column_text(stmt_, col);
}

QVariant SqliteQuery::value(int col) const
{
    return sqlite_connection_detail::column_value(stmt_, col);
}

std::unique_ptr<SqliteConnection> SqliteConnection::open(const QString& path, double timeout_s)
{
    return open_with(path.toUtf8(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, timeout_s);
}

std::unique_ptr<SqliteConnection> SqliteConnection::open_unchanging(const QString& path, double timeout_s)
{
    // As a URI, whose path spells every special character by its bytes.
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded() + QByteArrayLiteral("?immutable=1");
    return open_with(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, timeout_s);
}

void sqlite_library_setup()
{
    // SQLite counts every allocation under one mutex of the whole process
    // unless told not to: each thread's statements then wait on the others'
    // mallocs. Nothing here reads those counts. Told before SQLite starts.
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

std::unique_ptr<SqliteConnection> SqliteConnection::open_with(const QByteArray& name, int flags, double timeout_s)
{
    sqlite_library_setup();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(name.constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : "cannot open database";
        sqlite3_close_v2(db);
        throw SqliteError(rc, message);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, int(timeout_s * 1000));
    return std::unique_ptr<SqliteConnection>(new SqliteConnection(db));
}

SqliteConnection::~SqliteConnection()
{
    drop_kept();
    sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    sqlite3_close_v2(db_);
    // Closing rolled back what was open.
    if (gate_held_)
        gate_->release();
}

void SqliteConnection::set_write_gate(std::shared_ptr<SqliteWriteGate> gate)
{
    if (gate_held_)
        gate_->release();
    gate_held_ = false;
    gate_ = std::move(gate);
    if (gate_)
        sqlite3_wal_hook(db_, &SqliteConnection::after_commit, this);
}

int SqliteConnection::after_commit(void* self, sqlite3* db, const char* name, int pages)
{
    auto* conn = static_cast<SqliteConnection*>(self);
    if (conn->gate_held_ && sqlite3_get_autocommit(db) != 0) {
        conn->gate_held_ = false;
        conn->gate_->release();
    }
    if (conn->log_pages_ > 0 && pages >= conn->log_pages_)
        sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
}

void SqliteConnection::set_write_wait_bound(std::optional<int> wait_ms)
{
    wait_bound_ms_ = wait_ms;
}

bool SqliteConnection::others_waiting() const
{
    return gate_held_ && gate_->others_waiting();
}

void SqliteConnection::take_gate_for(sqlite3_stmt* stmt)
{
    if (gate_ && !gate_held_ && !sqlite3_stmt_readonly(stmt) && !sqlite_connection_detail::passive_checkpoint(stmt))
        take_gate();
}

void SqliteConnection::take_gate()
{
    if (!gate_ || gate_held_)
        return;
    using Clock = SqliteWriteGate::Clock;
    const Clock::time_point start = Clock::now();
    std::optional<Clock::time_point> deadline;
    if (wait_bound_ms_)
        deadline = start + std::chrono::milliseconds(std::max(0, *wait_bound_ms_));
    switch (gate_->take(deadline, abort_)) {
    case SqliteWriteGate::Taken::yes:
        break;
    case SqliteWriteGate::Taken::timed_out:
        throw SqliteError(SQLITE_BUSY, "another writer of this program is writing the file");
    case SqliteWriteGate::Taken::stopped:
        throw SqliteError(SQLITE_INTERRUPT, "interrupted");
    }
    gate_held_ = true;
    if (deadline) {
        // What is left of the bound is SQLite's wait for another process.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
        sqlite3_busy_timeout(db_, int(std::max<qint64>(0, left)));
    }
}

void SqliteConnection::settle_gate() noexcept
{
    if (gate_held_ && sqlite3_get_autocommit(db_) != 0) {
        gate_held_ = false;
        gate_->release();
    }
}

void SqliteConnection::fail(int code) const
{
    throw SqliteError(code, sqlite3_errmsg(db_));
}

sqlite3_stmt* SqliteConnection::prepare(const QString& sql)
{
    sqlite3_stmt* stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db_, utf8.constData(), int(utf8.size()), &stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
    return stmt;
}

sqlite3_stmt* SqliteConnection::kept(const QString& sql)
{
    if (sqlite3_stmt* stmt = kept_.value(sql))
        return stmt;
    if (kept_.size() >= sqlite_connection_detail::kKeptStatements)
        drop_kept();
    sqlite3_stmt* stmt = prepare(sql);
    kept_.insert(sql, stmt);
    return stmt;
}

void SqliteConnection::drop_kept() noexcept
{
    for (sqlite3_stmt* stmt : std::as_const(kept_))
        sqlite3_finalize(stmt);
    kept_.clear();
}

void SqliteConnection::bind(sqlite3_stmt* stmt, const SqlParams& params)
{
    for (int i = 0; i < int(params.size()); ++i) {
        const QVariant& v = params[std::size_t(i)];
        int rc = SQLITE_OK;
        switch (v.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            rc = sqlite3_bind_null(stmt, i + 1);
            break;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            rc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt, i + 1, v.toDouble());
            break;
        default: {
            const QString s = v.toString();
            rc = sqlite3_bind_text16(stmt, i + 1, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
        }
        }
        if (rc != SQLITE_OK)
            fail(rc); // the statement's owner finalizes it
    }
}

bool SqliteConnection::in_transaction() const
{
    return sqlite3_get_autocommit(db_) == 0;
}

void SqliteConnection::begin_if_needed(const QString& sql)
{
    if (!explicit_ && !in_transaction() && sqlite_connection_detail::changes_rows(sql)) {
        // The transaction reads under the gate: no writer of ours commits
        // between its first read and its first write.
        take_gate();
        const int rc = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            fail(rc);
    }
}

void SqliteConnection::execute(const QString& sql, const SqlParams& params)
{
    const GateSettle settle(*this);
    begin_if_needed(sql);
    sqlite3_stmt* stmt = kept(sql);
    take_gate_for(stmt);
    const sqlite_connection_detail::KeptRun run(stmt);
    bind(stmt, params);
    while (sqlite_step_row(db_, stmt)) { }
}

void SqliteConnection::executemany(const QString& sql, const std::vector<SqlParams>& rows)
{
    if (rows.empty())
        return;
    const GateSettle settle(*this);
    begin_if_needed(sql);
    SqliteQuery q(db_, prepare(sql));
    take_gate_for(q.stmt_);
    for (const SqlParams& row : rows) {
        sqlite3_reset(q.stmt_);
        sqlite3_clear_bindings(q.stmt_);
        bind(q.stmt_, row);
        const int rc = sqlite3_step(q.stmt_);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            fail(sqlite3_extended_errcode(db_));
    }
}

void SqliteConnection::executescript(const QString& sql)
{
    if (in_transaction())
        commit();
    const GateSettle settle(*this);
    take_gate();
    char* err = nullptr;
    const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const std::string message = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        throw SqliteError(rc, message);
    }
}

SqliteQuery SqliteConnection::query(const QString& sql, const SqlParams& params)
{
    // Stepped after this returns: only a statement that changes rows, in
    // the transaction begun here, holds the gate.
    const GateSettle settle(*this);
    begin_if_needed(sql);
    SqliteQuery q(db_, prepare(sql));
    bind(q.stmt_, params);
    return q;
}

sqlite3_stmt* SqliteConnection::first_row(const QString& sql, const SqlParams& params)
{
    begin_if_needed(sql);
    sqlite3_stmt* stmt = kept(sql);
    take_gate_for(stmt);
    sqlite_connection_detail::KeptRun run(stmt);
    bind(stmt, params);
    if (!sqlite_step_row(db_, stmt))
        return nullptr;
    run.hand_over();
    return stmt;
}

std::optional<QVariant> SqliteConnection::scalar(const QString& sql, const SqlParams& params)
{
    const GateSettle settle(*this);
    sqlite3_stmt* stmt = first_row(sql, params);
    if (!stmt)
        return std::nullopt;
    const sqlite_connection_detail::KeptRun run(stmt);
    return sqlite_connection_detail::column_value(stmt, 0);
}

std::optional<SqlRow> SqliteConnection::row(const QString& sql, const SqlParams& params)
{
    const GateSettle settle(*this);
    sqlite3_stmt* stmt = first_row(sql, params);
    if (!stmt)
        return std::nullopt;
    const sqlite_connection_detail::KeptRun run(stmt);
    SqlRow out;
    const int columns = sqlite3_column_count(stmt);
    out.reserve(std::size_t(columns));
    for (int col = 0; col < columns; ++col)
        out.push_back(sqlite_connection_detail::column_value(stmt, col));
    return out;
}

void SqliteConnection::commit()
{
    if (!in_transaction())
        return;
    const GateSettle settle(*this);
    const int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
}

void SqliteConnection::rollback()
{
    if (!in_transaction())
        return;
    const GateSettle settle(*this);
    const int rc = sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
}

void SqliteConnection::set_progress_handler(int instructions, std::function<bool()> abort)
{
    abort_ = std::move(abort);
    if (abort_)
        sqlite3_progress_handler(db_, instructions, &sqlite_connection_detail::progress_trampoline, &abort_);
    else
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
}

qint64 SqliteConnection::changes() const
{
    return sqlite3_changes64(db_);
}

qint64 SqliteConnection::last_insert_rowid() const
{
    return sqlite3_last_insert_rowid(db_);
}

} // namespace brindle
