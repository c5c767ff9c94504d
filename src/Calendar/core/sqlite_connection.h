#pragma once
// One SQLite connection on the C API, owned and used by one thread. It keeps
// the transaction rule the index code is written for: a data-changing
// statement (INSERT, UPDATE, DELETE, REPLACE) opens a deferred transaction
// when none is open, which lasts until commit() or rollback(); queries and
// PRAGMAs outside a transaction run on their own; a script commits first.
// set_explicit_transactions(true) turns that off: every statement then
// commits by itself unless the caller ran "BEGIN". Errors throw SqliteError;
// an interrupted statement (progress handler) throws with SQLITE_INTERRUPT.
// execute(), scalar() and row() keep their statements prepared for the next call
// with the same text (reset after each run, so none holds a lock): the
// index's upkeep runs a few statements thousands of times.
// With a write gate (set_write_gate), every statement that writes, and every
// transaction from its first write to its end, holds the gate: writers of
// the file in this process take turns there instead of at SQLite's lock.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace brindle {

class SqliteWriteGate;

class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string& message) : std::runtime_error(message), code_(code) { }
    int code() const { return code_; }
    bool interrupted() const;
    // A constraint refused the statement (a unique index over duplicates).
    bool constraint_failed() const;

private:
    int code_;
};

using SqlParams = std::vector<QVariant>;
using SqlRow = std::vector<QVariant>;

// One step of a statement prepared on the raw API; false at the end of its
// rows. Throws SqliteError with the connection's error.
bool sqlite_step_row(sqlite3* db, sqlite3_stmt* stmt);

// A prepared statement stepping over its rows; finalized when dropped.
class SqliteQuery {
public:
    SqliteQuery(SqliteQuery&& other) noexcept;
    SqliteQuery& operator=(SqliteQuery&&) = delete;
    ~SqliteQuery();

    // The next row; false at the end. Throws SqliteError.
    bool next();
    bool is_null(int col) const;
    qint64 integer(int col) const;
    double real(int col) const;
    QString text(int col) const;
    QVariant value(int col) const;

private:
    friend class SqliteConnection;
    SqliteQuery(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) { }
    sqlite3* db_;
    sqlite3_stmt* stmt_;
};

// Settings of the SQLite library for the whole process, made once before
// its first connection; every opener calls it.
void sqlite_library_setup();

class SqliteConnection {
public:
    // Opens (creating when absent) with a busy wait of `timeout_s` seconds.
    static std::unique_ptr<SqliteConnection> open(const QString& path, double timeout_s = 5.0);
    // Opens a file that nothing changes while it is open, read only: without
    // locks, log or shared-memory file (SQLite's immutable files).
    static std::unique_ptr<SqliteConnection> open_unchanging(const QString& path, double timeout_s = 5.0);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    void execute(const QString& sql, const SqlParams& params = {});
    // One prepared statement run once per row of parameters.
    void executemany(const QString& sql, const std::vector<SqlParams>& rows);
    // Statements separated by ";": commits an open transaction first.
    void executescript(const QString& sql);
    SqliteQuery query(const QString& sql, const SqlParams& params = {});
    // The first column of the first row, or no value without a row.
    std::optional<QVariant> scalar(const QString& sql, const SqlParams& params = {});
    // Every column of the first row, or no value without a row; its
    // statement is kept like scalar()'s.
    std::optional<SqlRow> row(const QString& sql, const SqlParams& params = {});

    void commit();
    void rollback();
    bool in_transaction() const;
    void set_explicit_transactions(bool on) { explicit_ = on; }

    // Calls `abort` every `instructions` virtual-machine steps; true stops the
    // running statement with SQLITE_INTERRUPT. An empty function removes it.
    void set_progress_handler(int instructions, std::function<bool()> abort);

    // The file's gate, shared by every writer of it in this process.
    void set_write_gate(std::shared_ptr<SqliteWriteGate> gate);
    // A wait for the gate and then SQLite's lock that ends, together, within
    // `wait_ms` (SQLITE_BUSY); no value: the gate is waited for as long as it
    // takes (the progress handler's abort ends that wait with SQLITE_INTERRUPT)
    // and the lock for the busy wait.
    void set_write_wait_bound(std::optional<int> wait_ms);
    // This connection holds the gate and another writer waits for it: a long
    // write commits what it has so that the other goes first.
    bool others_waiting() const;
    // With a gate, a commit that leaves the log at `pages` or more folds it
    // back (passively, as SQLite's own automatic checkpoint does) after the
    // gate is let go, so that no writer waits for the copy; 0: never.
    void set_log_checkpoint_pages(int pages) { log_pages_ = pages; }

    sqlite3* handle() const { return db_; }
    qint64 changes() const;
    qint64 last_insert_rowid() const;

private:
    explicit SqliteConnection(sqlite3* db) : db_(db) { }
    static std::unique_ptr<SqliteConnection> open_with(const QByteArray& name, int flags, double timeout_s);
    sqlite3_stmt* prepare(const QString& sql);
    // The kept statement for `sql`, prepared on first use.
    sqlite3_stmt* kept(const QString& sql);
    // The kept statement for `sql` with `params`, stepped to its first row,
    // which the caller reads and then resets; null (reset) without a row.
    sqlite3_stmt* first_row(const QString& sql, const SqlParams& params);
    void drop_kept() noexcept;
    void bind(sqlite3_stmt* stmt, const SqlParams& params);
    void begin_if_needed(const QString& sql);
    // Takes the gate for a statement that writes, unless it is held.
    void take_gate_for(sqlite3_stmt* stmt);
    void take_gate();
    // Lets go of the gate once no transaction is open.
    void settle_gate() noexcept;
    class GateSettle;
    // SQLite's call once a commit is in and its lock let go.
    static int after_commit(void* self, sqlite3* db, const char* name, int pages);
    [[noreturn]] void fail(int code) const;

    sqlite3* db_;
    bool explicit_ = false;
    std::function<bool()> abort_;
    QHash<QString, sqlite3_stmt*> kept_;
    std::shared_ptr<SqliteWriteGate> gate_;
    bool gate_held_ = false;
    std::optional<int> wait_bound_ms_;
    int log_pages_ = 1000; // SQLite's own default
};

} // namespace brindle
