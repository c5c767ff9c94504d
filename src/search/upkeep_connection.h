#pragma once
// The change monitor's connection to its drive's index, kept from one
// change to the next until a minute passes without any (then the monitor
// sleeps with no timer). Opening one runs the schema, and closing the last
// one folds the log back into the file and deletes it and its shared
// memory: done after every quiet spell, a lone change paid for all that
// besides its own pages. Kept, its log is folded back when it reaches
// LOG_PAGES (at a commit), by the store's checkpoints and when the
// monitor ends, so a page that many changes wrote goes back to the file
// once. It lets go of a file removed under it, or one the store wants
// free (to set it aside, start it anew or remove it), as soon as it is told
// (by its folder's watch, or the store's wake of the monitor): nothing looks
// on a timer. A quiet spell is when pages the changes freed are given
// back, and the cache's memory.
#include "search/file_index_store.h"
#include "search/index_file_gone_watch.h"
#include "search/upkeep_row_writer.h"

#include <QSet>
#include <optional>

namespace brindle {

class UpkeepConnection {
public:
    static constexpr double QUIET_SECONDS = 5.0;
    // The page cache's bounds; between them it is the index file's size.
    static constexpr int CACHE_KIB = 16384;
    static constexpr int CACHE_KIB_MOST = 262144;
    // The log's length, in pages, at which a commit folds it back.
    static constexpr int LOG_PAGES = 8192;
    // Quiet this long, it is closed: nothing then wakes the monitor.
    static constexpr double IDLE_CLOSE_SECONDS = 60.0;
    static constexpr double SIGNATURE_SECONDS = 30.0;

    explicit UpkeepConnection(FileIndexStore* store) : store_(store) { }

    // The connection for `root`'s partition, opened when none is kept;
    // `now` in seconds of the monitor's clock.
    SqliteConnection& get(const QString& root, double now);
    // A failed write leaves nothing to trust: the next batch opens anew.
    void drop()
    {
        conn_.reset();
        gone_.clear();
        folder_ids_.clear();
    }
    // Readable once the kept connection's file may have gone: the monitor
    // then tends it.
    int gone_fd() const { return gone_.fd(); }
    // The folder ids the connection's writes found.
    UpkeepFolderIds& folder_ids() { return folder_ids_; }
    // The folder's rows changed: its signature is to be cleared, so that the
    // next verification lists it again instead of trusting a listing that
    // may have changed back while no monitor ran.
    void note_unsigned(qint64 dir_id) { unsigned_.insert(dir_id); }
    // In the open transaction: clears the noted signatures once
    // SIGNATURE_SECONDS have passed since the last time (always with no
    // `now`). Many changes of folders that share a page then write it once,
    // not once each; what a crash in between loses is a relisting.
    void clear_signatures(std::optional<double> now);
    // The monitor ends: the noted signatures are cleared, then it closes.
    void close();
    // At each turn of the monitor's loop.
    void tend(double now);
    // When tend() has work next, by the same clock (a quiet spell's giving
    // back, or the close after a minute without changes); none while
    // nothing is kept.
    std::optional<double> next_due() const;

private:
    // Clears the noted signatures in a transaction of its own.
    void write_signatures();

    FileIndexStore* store_;
    IndexConn conn_;
    IndexFileGoneWatch gone_;
    UpkeepFolderIds folder_ids_;
    QSet<qint64> unsigned_;
    // By the monitor's clock, when signatures were last cleared.
    std::optional<double> signed_at_;
    QString db_;
    QString partition_;
    QString root_;
    double last_use_ = 0.0;
    // This quiet spell's giving back is done.
    bool quiet_done_ = false;
};

} // namespace brindle
