#pragma once
// Writes one root's share of a change batch into the index, in the
// caller's transaction, begun here with the write lock when none is open:
// what it reads of a row stays true until it writes it, whatever another
// writer (a verification, the GUI's folder refresh) does meanwhile. A
// changed file keeps its row (and so its place in every index): only what
// changed in it is written, and a record that changes nothing writes
// nothing. Folder ids are looked up once a batch.
#include "search/usn_change_record.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace brindle {

class SqliteConnection;

class UpkeepRowWriter {
public:
    // The root's row is made when missing; its flag set when it differs.
    UpkeepRowWriter(SqliteConnection& conn, const QString& root, bool show_all);

    qint64 root_id() const { return rid_; }
    // The file's row as given, made when missing. `dir` as the disk spells it.
    // Tells what the write did in `rec` (edit, and the row's rowid and folder id).
    void put(const QString& dir, const QString& name, qint64 size, qint64 mtime_ms, int kind, UsnChangeRecord& rec);
    // Tells in `rec` whether a row went.
    void remove_file(const QString& dir, const QString& name, UsnChangeRecord& rec);
    // Folders were removed or listed again: their ids are looked up anew.
    void folders_changed() { dir_ids_.clear(); }
    // The folder's listing changed: its signature goes at finish().
    void touch(const QString& dir) { touched_.insert(dir); }
    // The touched folders' rows no longer match their signatures.
    void finish();
    // Test seam: runs in put() between looking the row up and writing it.
    static void set_before_write_hook(std::function<void()> hook);

private:
    // Opens the transaction with the write lock unless one is open (a
    // subtree listed again commits its own).
    void hold_write_lock();
    // The stored spelling of `dir`, and its id (made when `make` and missing).
    std::optional<qint64> dir_id(const QString& dir, bool make);

    SqliteConnection& conn_;
    qint64 rid_;
    QHash<QString, qint64> dir_ids_;
    QSet<QString> touched_;
};

} // namespace brindle
