#pragma once
// Writes one root's share of a change batch into the index, in the
// caller's transaction, begun here with the write lock when none is open:
// what it reads of a row stays true until it writes it, whatever another
// writer (a verification, the GUI's folder refresh) does meanwhile. A
// changed file keeps its row (and so its place in every index): only what
// changed in it is written, and a record that changes nothing writes
// nothing. Folder ids are looked up once, then kept from batch to batch
// (UpkeepFolderIds) while no other connection changes the file.
#include "search/usn_change_record.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace brindle {

class SqliteConnection;

// The folder ids of one connection's writes. Only that connection changes
// them: a commit of any other (a verification, a build, the page's edits)
// may have removed or renumbered folders, and empties them.
class UpkeepFolderIds {
public:
    // Past this many the ids start again: their memory stays bounded.
    static constexpr int MOST = 200000;
    // Under `conn`'s write lock: the ids kept for root `rid`.
    QHash<QString, qint64>& of(SqliteConnection& conn, qint64 rid);
    void clear() { by_root_.clear(); }

private:
    std::optional<qint64> version_;
    QHash<qint64, QHash<QString, qint64>> by_root_;
};

class UpkeepRowWriter {
public:
    // The root's row is made when missing; its flag set when it differs.
    // `kept`: the connection's folder ids.
    UpkeepRowWriter(SqliteConnection& conn, const QString& root, bool show_all, UpkeepFolderIds& kept);

    qint64 root_id() const { return rid_; }
    // The file's row as given, made when missing. `dir` as the disk spells it.
    // Tells what the write did in `rec` (edit, and the row's rowid and folder id).
    void put(const QString& dir, const QString& name, qint64 size, qint64 mtime_ms, int kind, UsnChangeRecord& rec);
    // Tells in `rec` whether a row went.
    void remove_file(const QString& dir, const QString& name, UsnChangeRecord& rec);
    // Folders were removed or listed again: their ids are looked up anew.
    void folders_changed() { dir_ids_->clear(); }
    // The folder's listing changed: its signature no longer holds.
    void touch(const QString& dir) { touched_.insert(dir); }
    // The ids of the touched folders the index holds.
    QList<qint64> touched_folders();
    // Test seam: runs in put() between looking the row up and writing it.
    static void set_before_write_hook(std::function<void()> hook);

private:
    // Opens the transaction with the write lock unless one is open (a
    // subtree listed again commits its own).
    void hold_write_lock();
    // The stored spelling of `dir`, and its id (made when `make` and missing).
    std::optional<qint64> dir_id(const QString& dir, bool make);

    // The row's old form was looked up first: without the unique index
    // (dropped by a build under way) no UPSERT can find it.
    void put_looked_up(qint64 did, const QString& name, qint64 size, qint64 mtime_ms, int kind, UsnChangeRecord& rec);

    SqliteConnection& conn_;
    qint64 rid_;
    QHash<QString, qint64>* dir_ids_ = nullptr;
    bool unique_index_ = true;
    QSet<QString> touched_;
};

} // namespace brindle
