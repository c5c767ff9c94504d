#pragma once
// Records shared by the file index store, its workers and the search page.
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace brindle {

// One result row or build record: (name, dirname, size, mtime s, is_dir, full path).
// A row a filter query gave also carries where it stands in the index: its
// rowid and its folder's id (0 for rows made elsewhere).
struct FileResultRow {
    QString name;
    QString dirname;
    qint64 size = 0;
    double mtime = 0.0;
    bool is_dir = false;
    QString full;
    qint64 rowid = 0;
    qint64 dir_id = 0;
};

// One entry of a directory listing.
struct DirEntryInfo {
    QString name;
    qint64 size = 0;
    double mtime = 0.0;
    bool is_dir = false;
    // A folder another file system is mounted on: listed, never entered,
    // as the build's walk stays on its root's file system (RootBounds).
    bool other_fs = false;
    // Where it lies, for a walk's chain of folders (WalkChain).
    unsigned long long dev = 0;
    unsigned long long ino = 0;
};

// A directory listing in enumeration order: full path -> entry.
using DirChildren = std::vector<std::pair<QString, DirEntryInfo>>;

struct DirSyncResult {
    int added = 0;
    int removed = 0;
    int changed = 0;
    QStringList new_dirs;
    QStringList gone_dirs;
};

// The in-memory registry entry of a search root.
struct RootMeta {
    QString path;
    bool ready = false;
    qint64 count = 0;
    bool show_all = true;
    QString partition;
    std::optional<qint64> id;
    // Which build of the root this entry belongs to: a new build begins by
    // making the root pending again, and a record of readiness asked for
    // before that is stale.
    quint64 build = 0;
    // A write of its records failed since its last build: its rows may not
    // match the disk, and no stored readiness is adopted until a build begins.
    bool stale = false;
    // The file holds a whole listing of the root from an earlier build,
    // behind the disk when stale: it stays searchable, and the file is never
    // started anew over it, until a build of the root drops those rows.
    bool rows_whole = false;
};

} // namespace brindle
