#include "search/index_reader_open.h"

#include "search/index_mount.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <optional>
#include <sqlite3.h>

namespace brindle {
namespace {

bool shared_memory_refused(const SqliteError& e)
{
    switch (e.code()) {
    case SQLITE_IOERR_SHMOPEN:
    case SQLITE_IOERR_SHMSIZE:
    case SQLITE_IOERR_SHMMAP:
        return true;
    default:
        return (e.code() & 0xff) == SQLITE_FULL;
    }
}

bool write_refused(const SqliteError& e)
{
    const int primary = e.code() & 0xff;
    return primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY;
}

void first_read(SqliteConnection& conn)
{
    conn.scalar(QStringLiteral("PRAGMA schema_version"));
}

std::unique_ptr<SqliteConnection> read_first(std::unique_ptr<SqliteConnection> conn)
{
    first_read(*conn);
    return conn;
}

// The exclusive lock is taken over a shared one. Two connections that both
// hold theirs and wait for it would each wait out the whole timeout, so a
// connection that finds the file locked lets go at once and tries anew.
std::unique_ptr<SqliteConnection> read_exclusively(const QString& path, double timeout_s)
{
    const QDeadlineTimer until(qint64(timeout_s * 1000));
    for (;;) {
        std::unique_ptr<SqliteConnection> conn = SqliteConnection::open(path, 0.0);
        // Before the first read: only then does SQLite keep the log's index
        // in the connection's own memory.
        conn->execute(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
        try {
            first_read(*conn);
            conn->execute(QStringLiteral("PRAGMA busy_timeout=%1").arg(qint64(timeout_s * 1000)));
            return conn;
        } catch (const SqliteError& e) {
            if ((e.code() & 0xff) != SQLITE_BUSY || until.hasExpired())
                throw;
        }
        conn.reset();
        QThread::msleep(QRandomGenerator::global()->bounded(1, INDEX_READER_RETRY_MS));
    }
}

// Null where neither way around applies to `refused`.
std::unique_ptr<SqliteConnection> read_without_shared_memory(const QString& path, double timeout_s,
                                                             const SqliteError& refused)
{
    if (shared_memory_refused(refused))
        return read_exclusively(path, timeout_s);
    if (write_refused(refused) && folder_on_read_only_mount(QFileInfo(path).absolutePath())
        && QFileInfo(path + QStringLiteral("-wal")).size() == 0)
        return read_first(SqliteConnection::open_unchanging(path, timeout_s));
    return nullptr;
}

} // namespace

std::unique_ptr<SqliteConnection> open_index_reader(const QString& path, double timeout_s)
{
    std::optional<SqliteError> refused;
    try {
        return read_first(SqliteConnection::open(path, timeout_s));
    } catch (const SqliteError& e) {
        if (!shared_memory_refused(e) && !write_refused(e))
            throw;
        refused = e;
    }
    try {
        if (std::unique_ptr<SqliteConnection> conn = read_without_shared_memory(path, timeout_s, *refused))
            return conn;
    } catch (const SqliteError&) {
        // The first refusal names the cause.
    }
    throw *refused;
}

} // namespace brindle
