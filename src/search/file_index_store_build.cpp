#include "search/file_index_store.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/search_support/file_kinds.h"
#include "Calendar/search_support/path_policy.h"
#include "Calendar/search_support/size_time_text.h"

#include <QDateTime>

namespace brindle {

namespace file_index_store_build_detail {

double store_clock_seconds()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// Runs one finishing step; a failure is logged and the next step runs.
template <typename F>
void guarded_step(const char* key, F&& step)
{
    try {
        step();
    } catch (...) {
        _log_exc(QString::fromLatin1(key));
    }
}

} // namespace file_index_store_build_detail

using namespace file_index_store_build_detail;

qint64 FileIndexStore::_dir_id(SqliteConnection& conn, qint64 root_id, const QString& path, DirIdCache* cache)
{
    if (cache)
        if (const auto hit = cache->get(path))
            return *hit;
    conn.execute(QStringLiteral("INSERT OR IGNORE INTO dirs(root_id, path) VALUES(?,?)"), {root_id, path});
    const qint64 id = conn.scalar(QStringLiteral("SELECT id FROM dirs WHERE root_id=? AND path=?"), {root_id, path})
                          .value()
                          .toLongLong();
    if (cache)
        cache->set(path, id);
    return id;
}

std::optional<QString> FileIndexStore::_stored_path(SqliteConnection& conn, qint64 root_id, const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    if (auto exact = conn.scalar(QStringLiteral("SELECT path FROM dirs WHERE root_id=? AND path=?"), {root_id, path}))
        return exact->toString();
    // Only Windows paths ignore case; on Linux two spellings are two folders.
    if (!PathPolicy::current().is_windows())
        return std::nullopt;
    if (auto folded = conn.scalar(QStringLiteral("SELECT path FROM dirs WHERE root_id=? AND path=? COLLATE NOCASE"),
                                  {root_id, path}))
        return folded->toString();
    return std::nullopt;
}

void FileIndexStore::insert_batch(SqliteConnection& conn, const QString& root, bool show_all,
                                  const std::vector<FileResultRow>& records, DirIdCache* cache)
{
    const qint64 root_id = _ensure_root(conn, root, show_all);
    QHash<QString, int> group_of;
    std::vector<std::pair<QString, std::vector<const FileResultRow*>>> groups;
    for (const FileResultRow& r : records) {
        auto it = group_of.constFind(r.dirname);
        if (it == group_of.cend()) {
            it = group_of.insert(r.dirname, int(groups.size()));
            groups.push_back({r.dirname, {}});
        }
        groups[std::size_t(*it)].second.push_back(&r);
    }
    const QString sql = QStringLiteral(
        "INSERT OR REPLACE INTO files(dir, name, root_id, size, mtime, kind) VALUES(?,?,?,?,?,?)");
    for (const auto& [dir, rows] : groups) {
        const qint64 did = _dir_id(conn, root_id, dir, cache);
        std::vector<SqlParams> params;
        params.reserve(rows.size());
        for (const FileResultRow* r : rows)
            params.push_back({did, r->name, root_id, r->size, qint64(_ms(r->mtime)), _classify_kind(r->name, r->is_dir)});
        conn.executemany(sql, params);
    }
}

qint64 FileIndexStore::prepare_root_build(SqliteConnection& conn, const QString& root, bool show_all)
{
    const QString k = _key(root);
    conn.commit();
    conn.set_explicit_transactions(true);
    if (auto old = conn.scalar(QStringLiteral("SELECT id FROM roots WHERE root=?"), {k})) {
        conn.execute(QStringLiteral("DELETE FROM files WHERE root_id=?"), {*old});
        conn.execute(QStringLiteral("DELETE FROM dirs WHERE root_id=?"), {*old});
    }
    conn.execute(QStringLiteral("DELETE FROM roots WHERE root=?"), {k});
    conn.execute(QStringLiteral("DROP INDEX IF EXISTS ux_files"));
    conn.execute(QStringLiteral("INSERT INTO roots(root, ready, count, updated, show_all) VALUES(?,0,0,?,?)"),
                 {k, store_clock_seconds(), show_all ? 1 : 0});
    return conn.scalar(QStringLiteral("SELECT id FROM roots WHERE root=?"), {k}).value().toLongLong();
}

qint64 FileIndexStore::finalize_root_build(SqliteConnection& conn, qint64 rid, bool mark_ready)
{
    // Without duplicates the unique index takes at once; only when it is
    // refused is the table de-duplicated: the building root keeps its first
    // row of a name (its own values), other roots keep their newest, so other
    // writers' later values survive.
    bool unique_ok = false;
    try {
        conn.execute(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ux_files ON files(root_id, dir, name)"));
        unique_ok = true;
    } catch (const SqliteError&) {
    }
    if (!unique_ok) {
        guarded_step("finalize_root_build.dedup", [&] {
            conn.execute(QStringLiteral("DELETE FROM files WHERE root_id=? AND rowid NOT IN "
                                        "(SELECT MIN(rowid) FROM files WHERE root_id=? GROUP BY dir, name)"),
                         {rid, rid});
            conn.execute(QStringLiteral("DELETE FROM files WHERE root_id<>? AND rowid NOT IN "
                                        "(SELECT MAX(rowid) FROM files WHERE root_id<>? GROUP BY root_id, dir, name)"),
                         {rid, rid});
        });
        guarded_step("finalize_root_build.ux_files", [&] {
            conn.execute(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ux_files ON files(root_id, dir, name)"));
        });
    }
    guarded_step("finalize_root_build.ix_files_dir",
                 [&] { conn.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_files_dir ON files(dir)")); });
    guarded_step("finalize_root_build.dir_sig", [&] {
        conn.execute(QStringLiteral("UPDATE dirs SET sig = (SELECT printf('%d:%d:%d', COUNT(*), COALESCE(SUM(mtime),0), "
                                    "COALESCE(SUM(size),0)) FROM files WHERE files.dir = dirs.id) WHERE root_id=?"),
                     {rid});
    });
    guarded_step("finalize_root_build.commit1", [&] { conn.commit(); });
    qint64 count = 0;
    guarded_step("finalize_root_build.ready", [&] {
        conn.execute(QStringLiteral("PRAGMA synchronous=NORMAL"));
        conn.execute(QStringLiteral("PRAGMA cache_size=-2000"));
        count = conn.scalar(QStringLiteral("SELECT COUNT(*) FROM files WHERE root_id=?"), {rid}).value().toLongLong();
        conn.execute(QStringLiteral("UPDATE roots SET count=?, updated=?, ready=? WHERE id=?"),
                     {count, store_clock_seconds(), mark_ready ? 1 : 0, rid});
        conn.commit();
    });
    return count;
}

} // namespace brindle
