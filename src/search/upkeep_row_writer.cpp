#include "search/upkeep_row_writer.h"

#include "Calendar/core/sqlite_connection.h"
#include "search/file_index_store.h"

#include <sqlite3.h>

namespace brindle {

namespace upkeep_row_writer_detail {
std::function<void()>& before_write_hook()
{
    static std::function<void()> hook;
    return hook;
}
} // namespace upkeep_row_writer_detail

void UpkeepRowWriter::set_before_write_hook(std::function<void()> hook)
{
    upkeep_row_writer_detail::before_write_hook() = std::move(hook);
}

QHash<QString, qint64>& UpkeepFolderIds::of(SqliteConnection& conn, qint64 rid)
{
    // Changes only when another connection commits to the file.
    const qint64 version = conn.scalar(QStringLiteral("PRAGMA data_version")).value().toLongLong();
    if (version_ != version)
        by_root_.clear();
    version_ = version;
    QHash<QString, qint64>& ids = by_root_[rid];
    if (ids.size() > MOST)
        ids.clear();
    return ids;
}

void UpkeepRowWriter::hold_write_lock()
{
    if (!conn_.in_transaction())
        conn_.execute(QStringLiteral("BEGIN IMMEDIATE"));
}

UpkeepRowWriter::UpkeepRowWriter(SqliteConnection& conn, const QString& root, bool show_all, UpkeepFolderIds& kept)
    : conn_(conn), rid_(0)
{
    hold_write_lock();
    if (const std::optional<qint64> stored = FileIndexStore::stored_root_id(conn_, root, show_all))
        rid_ = *stored;
    else
        rid_ = FileIndexStore::_ensure_root(conn_, root, show_all);
    dir_ids_ = &kept.of(conn_, rid_);
    unique_index_ =
        conn_.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='index' AND name='ux_files'")).has_value();
}

std::optional<qint64> UpkeepRowWriter::dir_id(const QString& dir, bool make)
{
    const auto hit = dir_ids_->constFind(dir);
    if (hit != dir_ids_->cend())
        return *hit;
    const std::optional<QString> stored = FileIndexStore::_stored_path(conn_, rid_, dir);
    if (!stored && !make)
        return std::nullopt;
    const qint64 id = stored
        ? conn_.scalar(QStringLiteral("SELECT id FROM dirs WHERE root_id=? AND path=?"), {rid_, *stored})
              .value()
              .toLongLong()
        : FileIndexStore::_dir_id(conn_, rid_, dir);
    dir_ids_->insert(dir, id);
    return id;
}

void UpkeepRowWriter::put(const QString& dir, const QString& name, qint64 size, qint64 mtime_ms, int kind,
                          UsnChangeRecord& rec)
{
    using Edit = UsnChangeRecord::IndexEdit;
    hold_write_lock();
    const qint64 did = *dir_id(dir, true);
    rec.dir_id = did;
    if (const std::function<void()>& hook = upkeep_row_writer_detail::before_write_hook())
        hook();
    if (!unique_index_) {
        put_looked_up(did, name, size, mtime_ms, kind, rec);
        return;
    }
    // One statement finds and writes the row: a new one goes in, a changed
    // one gets its size and time. Its kind (a name that was a file is now a
    // folder) is written apart, as naming it would rewrite the kind index
    // for every change. The rowid an insert gives tells it from an update.
    // No RETURNING: SQLite gathers its rows in a table made for each run,
    // a quarter of the statement's time. A row that was there is read back
    // by its key instead, from the pages the write has just met.
    sqlite3_set_last_insert_rowid(conn_.handle(), 0);
    conn_.execute(QStringLiteral("INSERT INTO files(dir,name,root_id,size,mtime,kind) VALUES(?1,?2,?3,?4,?5,?6) "
                                 "ON CONFLICT(root_id,dir,name) DO UPDATE SET size=excluded.size, "
                                 "mtime=excluded.mtime WHERE size IS NOT excluded.size OR mtime IS NOT "
                                 "excluded.mtime OR kind IS NOT excluded.kind"),
                  {did, name, rid_, size, mtime_ms, kind});
    if (const qint64 inserted = conn_.last_insert_rowid(); inserted != 0) {
        rec.rowid = inserted;
        rec.edit = Edit::inserted;
        return;
    }
    const bool changed = conn_.changes() > 0;
    const SqlRow kept =
        conn_
            .row(QStringLiteral("SELECT rowid, kind IS ?4 FROM files WHERE root_id=?1 AND dir=?2 AND name=?3"),
                 {rid_, did, name, kind})
            .value();
    rec.rowid = kept[0].toLongLong();
    rec.edit = changed ? Edit::updated : Edit::none;
    if (changed && !kept[1].toLongLong())
        conn_.execute(QStringLiteral("UPDATE files SET kind=? WHERE rowid=?"), {kind, rec.rowid});
}

void UpkeepRowWriter::put_looked_up(qint64 did, const QString& name, qint64 size, qint64 mtime_ms, int kind,
                                    UsnChangeRecord& rec)
{
    using Edit = UsnChangeRecord::IndexEdit;
    // Bit 0: size and time as stored; bit 1: the kind as stored.
    std::optional<qint64> same; // no value: no row yet
    if (const std::optional<SqlRow> row =
            conn_.row(QStringLiteral("SELECT rowid, (size IS ? AND mtime IS ?) | ((kind IS ?) << 1) "
                                     "FROM files WHERE root_id=? AND dir=? AND name=?"),
                      {size, mtime_ms, kind, rid_, did, name})) {
        rec.rowid = (*row)[0].toLongLong();
        same = (*row)[1].toLongLong();
    }
    if (!same) {
        conn_.execute(QStringLiteral("INSERT INTO files(dir,name,root_id,size,mtime,kind) VALUES(?,?,?,?,?,?)"),
                      {did, name, rid_, size, mtime_ms, kind});
        rec.edit = Edit::inserted;
        rec.rowid = conn_.last_insert_rowid();
        return;
    }
    if (*same == 3) {
        rec.edit = Edit::none;
        return;
    }
    // A column named in an UPDATE rewrites every index holding it, changed
    // or not: a file that kept its kind leaves the kind index alone.
    if (!(*same & 2))
        conn_.execute(QStringLiteral("UPDATE files SET size=?, mtime=?, kind=? WHERE rowid=?"),
                      {size, mtime_ms, kind, rec.rowid});
    else
        conn_.execute(QStringLiteral("UPDATE files SET size=?, mtime=? WHERE rowid=?"), {size, mtime_ms, rec.rowid});
    rec.edit = Edit::updated;
}

void UpkeepRowWriter::remove_file(const QString& dir, const QString& name, UsnChangeRecord& rec)
{
    rec.edit = UsnChangeRecord::IndexEdit::none;
    hold_write_lock();
    if (const std::optional<qint64> did = dir_id(dir, false)) {
        conn_.execute(QStringLiteral("DELETE FROM files WHERE root_id=? AND dir=? AND name=?"), {rid_, *did, name});
        if (conn_.changes() > 0)
            rec.edit = UsnChangeRecord::IndexEdit::removed;
    }
}

QList<qint64> UpkeepRowWriter::touched_folders()
{
    QList<qint64> out;
    for (const QString& dir : std::as_const(touched_))
        if (const std::optional<qint64> did = dir_id(dir, false))
            out.append(*did);
    return out;
}

} // namespace brindle
