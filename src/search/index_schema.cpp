#include "search/index_schema.h"

#include "Calendar/core/sqlite_connection.h"
#include "Calendar/search_support/search_constants.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <sqlite3.h>

namespace brindle {

const char* index_schema_tables_sql()
{
    return "CREATE TABLE IF NOT EXISTS roots(id INTEGER PRIMARY KEY, root TEXT UNIQUE NOT NULL, "
           "ready INTEGER DEFAULT 0, count INTEGER DEFAULT 0, updated REAL, show_all INTEGER DEFAULT 1);"
           "CREATE TABLE IF NOT EXISTS dirs(id INTEGER PRIMARY KEY, root_id INTEGER NOT NULL, "
           "path TEXT NOT NULL, sig TEXT);"
           "CREATE UNIQUE INDEX IF NOT EXISTS ux_dirs ON dirs(root_id, path);"
           "CREATE TABLE IF NOT EXISTS files(dir INTEGER NOT NULL, name TEXT NOT NULL, "
           "root_id INTEGER NOT NULL, size INTEGER, mtime INTEGER, kind INTEGER NOT NULL DEFAULT 0);";
}

const char* index_unique_files_sql()
{
    return "CREATE UNIQUE INDEX IF NOT EXISTS ux_files ON files(root_id, dir, name)";
}

const char* index_kind_files_sql()
{
    return "CREATE INDEX IF NOT EXISTS ix_files_kind ON files(root_id, kind) WHERE kind<>0";
}

QString kind_filter_sql(const QString& column, int kind)
{
    // SQLite takes a partial index only for a query that names its test.
    return kind == KIND_OTHER ? column + QStringLiteral("=?") : QStringLiteral("%1=? AND %1<>0").arg(column);
}

void ensure_files_indexes(SqliteConnection& conn)
{
    const auto has = [&conn](const char* name) {
        return conn
            .scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='index' AND name=?"),
                    {QString::fromLatin1(name)})
            .has_value();
    };
    // A file from before indexes the kind of every row.
    if (conn.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='index' AND name='ix_files_kind' "
                                   "AND sql NOT LIKE '%WHERE%'")))
        conn.execute(QStringLiteral("DROP INDEX ix_files_kind"));
    const bool kind = has("ix_files_kind");
    const bool unique = has("ux_files");
    // Every statement that reads a folder's rows names its root, and takes
    // the unique index (root, folder, name): beside it an index of the
    // folder alone (a file from before has one) serves none and costs each
    // change a page of its own. Dropping it changes no row.
    if (unique && has("ix_files_dir"))
        conn.execute(QStringLiteral("DROP INDEX ix_files_dir"));
    // Nor does an index of the names (a file from before has one too): a
    // keyword matches anywhere in a name, which no index of names can seek,
    // and the name grams narrow it instead. It cost each change a page, the
    // most of any index, and a build's end a pass over every row.
    if (has("ix_files_name"))
        conn.execute(QStringLiteral("DROP INDEX ix_files_name"));
    if ((kind && unique) || conn.scalar(QStringLiteral("SELECT 1 FROM roots WHERE ready=0 LIMIT 1")))
        return;
    if (!kind)
        conn.execute(QString::fromLatin1(index_kind_files_sql()));
    if (!unique) {
        // Duplicates a build left behind make the creation fail; the next
        // build of the file removes them and makes it.
        try {
            conn.execute(QString::fromLatin1(index_unique_files_sql()));
        } catch (const SqliteError& e) {
            if (!e.constraint_failed())
                throw;
            return;
        }
    }
}

namespace index_schema_detail {

// The 100-byte header of an SQLite file, empty when the file is none; `size`
// gets the file's length. Only while no connection of the process has the
// file open: closing the descriptor lets go of the process's locks on it.
QByteArray sqlite_header(const QString& path, qint64* size = nullptr)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = f.read(100);
    if (size)
        *size = f.size();
    if (head.size() < 100 || !head.startsWith(QByteArray("SQLite format 3\0", 16)))
        return {};
    return head;
}

// The same, read through the connection's own descriptor of the file:
// closing one of our own would let go of every lock this process holds on
// it, its other connections' too, and another process could then take the
// file from under them (and delete its log).
QByteArray connection_header(SqliteConnection& conn)
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(conn.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || !file->pMethods)
        return {};
    QByteArray head(100, '\0');
    // A file shorter than the header (a new one) is a short read.
    if (file->pMethods->xRead(file, head.data(), int(head.size()), 0) != SQLITE_OK
        || !head.startsWith(QByteArray("SQLite format 3\0", 16)))
        return {};
    return head;
}

quint32 be32(const QByteArray& head, int at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(head.constData()) + at;
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

} // namespace index_schema_detail

using namespace index_schema_detail;

bool index_schema_in_place(SqliteConnection& conn)
{
    // Bytes 18 and 19 say 2 for a file in WAL mode; the version may still
    // lie in the log. (A query of the mode would count as a write, and wait
    // for every other writer.)
    const QByteArray head = connection_header(conn);
    if (head.isEmpty() || head[18] != 2 || head[19] != 2
        || conn.scalar(QStringLiteral("PRAGMA user_version")).value_or(0).toInt() != INDEX_SCHEMA_VERSION)
        return false;
    static const QStringList kNames{QStringLiteral("roots"),          QStringLiteral("dirs"),
                                    QStringLiteral("ux_dirs"),        QStringLiteral("files"),
                                    QStringLiteral("name_grams"),     QStringLiteral("name_gram_mark"),
                                    QStringLiteral("name_gram_dirty")};
    const qint64 found =
        conn.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN (%1)")
                        .arg(QStringLiteral("'") + kNames.join(QStringLiteral("','")) + QStringLiteral("'")))
            .value_or(0)
            .toLongLong();
    return found == kNames.size();
}

std::optional<quint32> _sqlite_user_version_fast(const QString& path)
{
    const QByteArray head = sqlite_header(path);
    if (head.isEmpty())
        return std::nullopt;
    return be32(head, 60);
}

bool _sqlite_file_truncated(const QString& path)
{
    qint64 size = 0;
    const QByteArray head = sqlite_header(path, &size);
    if (head.isEmpty())
        return false;
    const quint32 raw_page = (quint32(quint8(head[16])) << 8) | quint32(quint8(head[17]));
    const qint64 page_size = raw_page == 1 ? 65536 : qint64(raw_page);
    // The stated page count holds only while its stamp matches the change counter.
    const quint32 pages = be32(head, 28);
    if (page_size < 512 || pages == 0 || be32(head, 92) != be32(head, 24))
        return false;
    // A log with frames may still carry pages a checkpoint had not written back.
    const QFileInfo wal(path + QStringLiteral("-wal"));
    if (wal.exists() && wal.size() > 32)
        return false;
    return qint64(pages) * page_size > size;
}

void migrate_legacy_index(const QString& index_dir)
{
    const QDir dir(index_dir);
    if (!dir.exists())
        return;
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        if (name.endsWith(QLatin1String(".fidx")) || name == QLatin1String("meta.json")) {
            QFile::remove(path);
            continue;
        }
        if (!name.startsWith(QLatin1String("fs_")) || !name.endsWith(QLatin1String(".db")))
            continue;
        qint64 version = -1;
        if (const auto fast = _sqlite_user_version_fast(path)) {
            version = *fast;
        } else {
            try {
                auto conn = SqliteConnection::open(path, 2.0);
                version = conn->scalar(QStringLiteral("PRAGMA user_version")).value_or(QVariant(-1)).toLongLong();
            } catch (...) {
                version = -1;
            }
        }
        if (version == INDEX_SCHEMA_VERSION && !_sqlite_file_truncated(path))
            continue;
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
    }
}

} // namespace brindle
