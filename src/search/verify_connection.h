#pragma once
// A verification's connection to a root's index. It reads until the first
// change the verification must write, and only then opens a writer (the
// reader goes first), so a disk that is full or mounted read-only refuses
// nothing while the disk matches the index. On a full disk a reader holds
// the file alone (index_reader_open.h): it lets go of it now and then, long
// enough for a reader waiting for the file to take it.
#include "search/file_index_store.h"
#include "search/index_reader_open.h"

#include <QElapsedTimer>
#include <functional>

namespace brindle {

class VerifyConnection {
public:
    static constexpr int READER_HOLD_MS = 100;
    static constexpr int LET_IN_MS = 2 * INDEX_READER_RETRY_MS;
    // The longest the writer keeps its changes (and the file's write gate)
    // before it commits them at the next folder.
    static constexpr int WRITER_HOLD_MS = 100;

    // Reads the root's row: a root with no row, or one stored with another
    // flag, is written at once (its row made or its flag set). Once `stop`
    // says so, a statement or a wait for the write gate ends with
    // SQLITE_INTERRUPT.
    VerifyConnection(FileIndexStore* store, const QString& root, bool show_all, std::function<bool()> stop = {});

    qint64 root_id() const { return root_id_; }
    // For comparisons: the writer once it is open. The reference holds until
    // let_readers_in() or write().
    SqliteConnection& read();
    // Between two folders: a reader that has held the file alone long
    // enough lets go of it, so that a reader waiting for it gets in.
    void let_readers_in();
    // Between two folders and before a folder's first write: the writer
    // commits what it holds once another writer waits for the file or it
    // has held it for WRITER_HOLD_MS, so that the pass keeps no writer
    // waiting for longer than that and one folder.
    void let_writers_in();
    SqliteConnection& write();
    bool writing() const { return writer_ != nullptr; }
    // What the writer holds uncommitted goes; no writer, nothing to undo.
    void rollback();

private:
    FileIndexStore* store_;
    QString root_;
    bool show_all_;
    std::function<bool()> stop_;
    IndexConn reader_;
    IndexConn writer_;
    bool reader_alone_ = false;
    QElapsedTimer reader_held_;
    QElapsedTimer writer_held_; // since the first look at an open transaction
    qint64 root_id_ = 0;
};

} // namespace brindle
