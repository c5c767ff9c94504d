#pragma once
// Opening a connection that reads the file index.
#include "Calendar/core/sqlite_connection.h"

#include <QString>
#include <memory>

namespace brindle {

// A connection that reads the index file at `path`, its first read done. An
// index in WAL mode is read through the shared-memory file beside it, which
// the first connection makes and the last one removes. Where the disk can
// neither make nor grow that file, the index is still read whole:
// - on a full disk, under an exclusive lock, which needs no shared memory:
//   no other connection reads or writes the file until this one closes, and
//   SQLite's locks keep the two apart whoever opened the other; readers
//   opening at once take the file in turn, each within `timeout_s`;
// - on a read-only mount, as a file nothing changes (nothing can write it
//   through that mount), unless a log holds changes the file lacks.
// Every other failure, and one of these the fallback does not get past, is
// thrown as the first read gave it: it names the cause.
std::unique_ptr<SqliteConnection> open_index_reader(const QString& path, double timeout_s);

// The longest a reader waiting for a file another holds alone sleeps
// between its tries.
constexpr int INDEX_READER_RETRY_MS = 8;

} // namespace brindle
