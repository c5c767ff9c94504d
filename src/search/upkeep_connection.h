#pragma once
// The change monitor's connection to its drive's index, kept from one batch
// to the next while changes keep coming and closed after a quiet spell.
// Opening a connection runs the schema, and closing the last one folds the
// log back into the file and deletes it: done per batch, that cost many
// times what the changes themselves write. Closed when idle, the file is
// never held open long for a rebuild or a set-aside to wait on. A quiet
// spell is also when pages the changes freed are given back.
#include "search/file_index_store.h"

#include <QElapsedTimer>

namespace brindle {

class UpkeepConnection {
public:
    static constexpr int IDLE_CLOSE_MS = 5000;
    static constexpr int CACHE_KIB = 16384;

    explicit UpkeepConnection(FileIndexStore* store) : store_(store) { }

    // The connection for `root`'s partition, opened when none is kept.
    SqliteConnection& get(const QString& root);
    // A failed write leaves nothing to trust: the next batch opens anew.
    void drop() { conn_.reset(); }
    void close_if_idle();

private:
    FileIndexStore* store_;
    IndexConn conn_;
    QString db_;
    QString root_;
    QElapsedTimer last_use_;
};

} // namespace brindle
