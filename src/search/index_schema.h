#pragma once
// The on-disk format of the per-drive index databases and the clean-up of
// databases of another version and of the earlier text-file index.
#include <QString>
#include <optional>

namespace brindle {

class SqliteConnection;

inline constexpr int INDEX_SCHEMA_VERSION = 2;

// The schema script: every statement "IF NOT EXISTS". The indexes over
// files are created apart (ensure_files_indexes) because a build drops them.
const char* index_schema_tables_sql();
const char* index_unique_files_sql();
// The index of the kinds a search filters on. Kind 0 (no kind of its own) is
// never filtered on and is most files: its rows stay out, so a change to
// such a file writes no page of it. A query uses it only when it says so in
// its own words: with the kind, kind_filter_sql's test.
const char* index_kind_files_sql();
QString kind_filter_sql(const QString& column, int kind);

// Drops the indexes of a file from before that no query uses (of the
// folders, of the names) or that hold more than today's (the kind index of
// every row), and creates the indexes over files (kind, unique)
// that are missing, unless a build of the file is running (a root not
// ready yet): the build makes them once, at its end, and a writer opening
// meanwhile never makes them in its stead over all the rows. Looks before
// it writes.
void ensure_files_indexes(SqliteConnection& conn);

// The file is stamped with this version, in WAL mode, and holds every table
// and index of the schema scripts: opening a writer then writes nothing, so
// it waits for no other writer.
bool index_schema_in_place(SqliteConnection& conn);

// The user version from the 100-byte header, without opening the database.
std::optional<quint32> _sqlite_user_version_fast(const QString& path);

// Whether the file is shorter than the page count its header states while
// no write-ahead log could hold the rest: SQLite then calls every read of it
// "database disk image is malformed". False when the header cannot tell.
bool _sqlite_file_truncated(const QString& path);

// Deletes "*.fidx", "meta.json" and every "fs_*.db" (with "-wal", "-shm") of
// another version, or cut short, in `index_dir`. Never fails. Before any
// connection of the process opens those files: it reads their headers itself.
void migrate_legacy_index(const QString& index_dir);

} // namespace brindle
