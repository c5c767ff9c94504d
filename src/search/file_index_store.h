#pragma once
// The file index: one SQLite database per partition (drive) in the index
// folder, holding the folders and files of every indexed search root. The
// store keeps no records in memory: queries stream them. Threading: the GUI
// thread writes nothing: its edits go to the store's edit writer (post_*);
// _mt_conn, a cached connection per partition for that thread, is no
// longer written through by the page; workers open connections of their own (write_conn,
// read_conn) and close them. README.md ("For maintainers") maps every
// writer of the index and who waits for whom. `lock_` guards only the registry `meta_`. When
// the store is destroyed it waits for its readiness threads, and for its
// vacuum and checkpoint threads at most a bound after interrupting their
// work (what those touch is shared with them, so one that overruns harms
// nothing). Database errors throw SqliteError unless a method says it
// absorbs them. A database file a connection still holds is never deleted.
#include "Calendar/core/sqlite_connection.h"
#include "search/file_index_types.h"
#include "search/lru_cache.h"
#include "search/wake_listeners.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QDeadlineTimer;
class QThread;

namespace brindle {

class GuardedThread;
class FileFilterQuery;
class IndexEditWriter;
class BuildDirTotals;
class PreparedFileBatch;
class StoreBackground;
class RootBounds;
struct WalkChain;

// A connection of the index; closing it tells the store the file is free.
using IndexConn = std::shared_ptr<SqliteConnection>;

class FileIndexStore {
public:
    static constexpr int SCHEMA_VERSION = 2;
    static constexpr int BUILD_BATCH = 5000;
    static constexpr int DIR_CACHE_CAP = 20000;
    // Row ids per write of a rebuilt root's old rows: a few tens of
    // milliseconds each, with the unique and folder indexes to keep.
    static constexpr qint64 REMOVAL_SPAN = 10000;
    // Folder ids per write of the signatures a build sums from its rows.
    static constexpr qint64 SIGNATURE_SPAN = 64;

    // Removes stale databases, then creates the index folder; opens nothing.
    FileIndexStore();
    ~FileIndexStore();
    FileIndexStore(const FileIndexStore&) = delete;
    FileIndexStore& operator=(const FileIndexStore&) = delete;

    static QString _key(const QString& root);
    static QString _partition(const QString& root);
    static QString _db_path(const QString& partition);

    // Connections. write: WAL, schema, version stamp; a write among those
    // that the index refuses throws, as any other write does.
    // Every connection of a file writes through the file's one write gate
    // (SqliteWriteGate), so the program's writers never wait on each other's
    // lock. `write_wait_ms`: opening waits at most that for the gate.
    IndexConn _connect(const QString& path, bool write = true, std::optional<int> write_wait_ms = std::nullopt);
    // A read of an index file that does not exist fails (SQLITE_CANTOPEN);
    // a writer makes it anew, without the log of a file removed under it.
    SqliteConnection& _mt_conn(const QString& partition,
                               std::optional<int> write_wait_ms = std::nullopt); // GUI thread only
    // The connection's file was removed or replaced since it was opened:
    // what it writes would be lost. A cached one that was then throws
    // SqliteError (SQLITE_CANTOPEN).
    static bool file_removed(SqliteConnection& conn);
    IndexConn write_conn(const QString& root);
    IndexConn read_conn(const QString& root);

    // Registry (memory only).
    bool is_ready(const QString& root) const;
    std::optional<QString> root_path(const QString& root) const;
    bool show_all_of(const QString& root) const;
    // A build of the root begins: it is not ready until that build ends.
    // Rows it held whole stay so until the build drops them.
    void create_pending(const QString& root, bool show_all = true);
    // A build of a root that is not ready begins: it takes the next number
    // (build_of), and what was refused before it is over.
    void begin_build(const QString& root);
    // `show_all` is the flag the index was built or validated with.
    void mark_ready_mem(const QString& root, bool show_all, std::optional<qint64> count = std::nullopt);
    std::optional<RootMeta> meta_of(const QString& root) const;
    // The file holds a whole listing of the root (RootMeta::rows_whole).
    bool rows_whole(const QString& root) const;
    // Any thread: a build of the root has committed the removal of its old
    // rows; they are no longer whole, and the refusals before are over.
    void note_rows_dropped(const QString& root);
    // The index folder lies on a read-only mount: no build can be made.
    static bool index_read_only();
    // Writes readiness on a thread of its own; false when it cannot start.
    // Nothing is written once a later build of the root has begun, nor when
    // the stored row already says it (readiness_stored). A write
    // the index refuses is noted as note_write_failure does, and `refused`
    // then hears the root's key, the cause and the build it was written for
    // (build_of) on that thread.
    using WriteRefused = std::function<void(const QString& root_key, const QString& cause, quint64 build)>;
    bool persist_ready_async(const QString& root, std::optional<qint64> count = std::nullopt,
                             WriteRefused refused = {});
    static qint64 _ensure_root(SqliteConnection& conn, const QString& root,
                               std::optional<bool> show_all = std::nullopt);
    // A database that proves damaged here is set aside, so the build that
    // follows makes it anew; a valid one whose name index is missing gets
    // it made again in the background.
    bool cache_valid(const QString& root, bool show_all);

    // Any thread: tickets of the monitors' change commits. Each commit takes
    // the next ticket as it begins and counts as ended once it is on disk or
    // failed. change_commits() gives (ended, begun), read in that order:
    // equal, no commit was under way, and every ticket up to them had ended.
    qint64 change_commit_begins() { return ++changes_begun_; }
    void change_commit_ends() { ++changes_ended_; }
    std::pair<qint64, qint64> change_commits() const
    {
        const qint64 ended = changes_ended_.load();
        return {ended, changes_begun_.load()};
    }

    // Failures. Any thread: a write of the root's records failed with
    // `error`; its stored readiness is dropped on `conn`, as far as the disk
    // still takes that, and a damaged database is noted to be set aside.
    void note_write_failure(const QString& root, const std::exception_ptr& error, SqliteConnection* conn = nullptr);
    // Any thread: notes the root's database to be set aside when `error`
    // says it is damaged; true when it does.
    bool note_damage(const QString& root, const std::exception_ptr& error);
    // Any thread: a build of the root ended on `error`. A damaged database
    // is noted as note_damage does; after a full disk the file is started
    // anew before the next build of it (begin_afresh), unless the build
    // ended before dropping the root's whole rows.
    void note_build_failure(const QString& root, const std::exception_ptr& error);
    // Any thread, before a build of `root` among `building` opens its
    // connections, once a build in its file ended on a full disk: the log
    // that build left could not be folded back, and a build in place would
    // need room for it and the new rows. When the file holds whole rows of
    // a root (another ready one, or one whose rows no build dropped yet) the
    // log is folded back if the disk now has room for that, and the build
    // goes in place either way: rows that are whole are never thrown away.
    // Otherwise the file goes, as a rebuild of the whole index drops it. A
    // file a connection still holds stays noted, and the build goes in place.
    void begin_afresh(const QString& root, const QStringList& building);
    // The root's rows may no longer match the disk: it is not ready, and its
    // stored readiness is not adopted until a build of it begins.
    void mark_stale(const QString& root);
    // GUI thread: sets aside every database noted damaged that no connection
    // holds; true when one was, its roots then wait for a build. One still
    // held stays noted.
    bool set_aside_noted_damage();
    // Any thread: a database noted damaged is still waiting to be set aside.
    bool has_noted_damage() const;
    // Any thread: the partition's file is to be set aside or started anew,
    // or every file is being removed: a connection kept from one write to
    // the next lets go of it.
    bool wants_file_free(const QString& partition) const;
    // Any thread: `wake` is called (on any thread, and must return at once)
    // each time the store begins to want a file free, so that a kept
    // connection lets go without looking on a timer. The token takes it away.
    int listen_for_file_wanted_free(std::function<void()> wake) { return free_wanted_.add(std::move(wake)); }
    void stop_listening_for_file_wanted_free(int token) { free_wanted_.remove(token); }

    // Streaming build.
    static qint64 _dir_id(SqliteConnection& conn, qint64 root_id, const QString& path, DirIdCache* cache = nullptr);
    static std::optional<QString> _stored_path(SqliteConnection& conn, qint64 root_id, const QString& path);
    // A row whose (root, folder, name) is already stored is skipped: the
    // first one written stays. `totals`, when given, sums each folder's rows
    // as they are written.
    static void insert_batch(SqliteConnection& conn, const QString& root, bool show_all,
                             const std::vector<FileResultRow>& records, DirIdCache* cache = nullptr,
                             BuildDirTotals* totals = nullptr);
    // insert_batch's database half: gives the batch's folders their ids and
    // writes its rows, the same as insert_batch on the batch's records.
    static void write_prepared(SqliteConnection& conn, const QString& root, bool show_all, PreparedFileBatch& batch,
                               DirIdCache* cache = nullptr, BuildDirTotals* totals = nullptr);
    // `keys_in_order`: the rows will come in the order of the unique index
    // (each folder's rows together, folders first seen in id order, names in
    // byte order), as the walk gives them. The unique index then stays
    // during the build, as every row only appends to it; otherwise
    // the unique index is dropped and made again by one sort at the end, and
    // an index of the folder alone stands in for it meanwhile. The
    // name and kind indexes are always made at the end, each by one
    // statement over the file's rows.
    // The root's old rows go in spans of REMOVAL_SPAN row ids, each its own
    // commit, so another writer's turn comes between two and the
    // connection's stop (its progress handler) is taken there.
    // `rows_dropped` runs once the first of the root's old rows are gone
    // (at the end when it had none).
    static qint64 prepare_root_build(SqliteConnection& conn, const QString& root, bool show_all = true,
                                     bool keys_in_order = true, const std::function<void()>& rows_dropped = {});
    // Never throws; returns the root's row count. `totals`, the sums of every
    // row the build wrote, spare reading the rows again for the folders'
    // signatures when no other writer came in between.
    // Once `stop` is set the steps left are passed over, quietly. A step that
    // fails is logged and the next one runs, but the root is then not marked
    // ready and `failure`, when given, holds the first step's error.
    static qint64 finalize_root_build(SqliteConnection& conn, qint64 rid, bool mark_ready = true,
                                      const BuildDirTotals* totals = nullptr, const std::atomic<bool>* stop = nullptr,
                                      std::exception_ptr* failure = nullptr);
    // Test seam: runs before each finishing step of a build with its name.
    static void set_finishing_step_hook(std::function<void(const char* step)> hook);

    // Vacuum and checkpoints.
    bool vacuum_partition(const QString& root);
    // The compaction after a root's build, on a thread of the store's own:
    // only where the free pages are worth it (compaction_for), which then go
    // back in short steps, each cut short and made smaller when another
    // writer comes for the file meanwhile (a small file from before
    // incremental vacuum is VACUUMed, which gives way in the same manner).
    void vacuum_partition_async(const QString& root);
    // Test seam: runs on the vacuum's thread right before the compaction,
    // and on the name-index rebuild's thread before it gathers.
    static void set_before_compaction_hook(std::function<void()> hook);
    // Test seam: runs on the clear's thread right before the files go.
    static void set_before_clearing_hook(std::function<void()> hook);
    // Makes the partition's name index again on a thread of the store's own
    // when its rows have none.
    void restore_name_index_async(const QString& root);
    // At a quiet moment on a writer's connection (no transaction open): once
    // the free pages are worth it, up to GIVE_BACK_PAGES of them go back to
    // the disk; a file from before incremental vacuum is compacted on a
    // thread of the store's instead (once a run), which also makes it
    // incremental.
    // Free pages are worth giving back once they are an eighth of the file
    // and at least FREE_BYTES_GIVEN_BACK: a freshly built file has almost
    // none, and a small one gains nothing worth a write.
    static constexpr int FREE_SHARE_GIVEN_BACK = 8;
    static constexpr qint64 FREE_BYTES_GIVEN_BACK = qint64(32) << 20;
    static constexpr int GIVE_BACK_PAGES = 1024;
    // A file from before incremental vacuum is written again whole (VACUUM)
    // only while it holds at most this much: a larger one would hold the
    // file for longer than any writer may wait, and is left as it is.
    static constexpr qint64 WHOLE_VACUUM_MOST_BYTES = qint64(128) << 20;
    enum class Compaction { none, in_steps, whole };
    static Compaction compaction_for(qint64 pages, qint64 free_pages, qint64 page_size, bool incremental);
    // FREE_BYTES_GIVEN_BACK, unless a test set another amount (a negative
    // one puts it back).
    static qint64 free_bytes_worth_giving_back();
    static void set_free_bytes_worth_giving_back(qint64 bytes);
    void give_back_free_pages(SqliteConnection& conn, const QString& root);
    bool checkpoint_partition_bg(const QString& root, bool truncate = true);
    // The connection neither folds its log back after a commit nor when it
    // closes: for a build connection whose root is announced, after which
    // the page runs the partition's checkpoint on a thread of its own.
    static void leave_log_to_checkpointer(SqliteConnection& conn) noexcept;
    void ckpt_dispatch(const QString& partition, bool truncate = true);
    // No value while running or never dispatched; true = failed; false = done.
    std::optional<bool> ckpt_state(const QString& partition) const;
    void _release_mt_conn(const QString& partition);
    bool _checkpoint_part(const QString& name, bool truncate = true);
    int checkpoint_all(bool truncate = true);
    // The end of the program's truncating checkpoints, within `wait_ms`:
    // the page's edits posted before and the store's stopped work are let
    // end first (the edits then stop), then the logs are folded
    // back on a thread of the store's with the GUI thread's connections
    // closed, so the logs and their index files go with the last connection.
    // True when done in time; a checkpoint that overruns (a reader that does
    // not let go) is left to end by itself and the next open folds the rest.
    bool checkpoint_all_at_exit(int wait_ms);
    // Stops the running vacuum or name-index rebuild at its next statement
    // and refuses new ones: for the end of the program.
    void stop_background_work();

    // Directory upkeep.
    // A folder's entries as its root's walk takes them (RootBounds): a loop
    // is left out, a folder another file system is mounted on is marked
    // other_fs. `chain`: the folder's own, from the root down. The first
    // form takes the folder as a root of its own, the second finds the
    // folder's chain below `root` (nothing when the walk never reaches it).
    static DirChildren scan_dir(const QString& path, bool show_all, const RootBounds& bounds, const WalkChain& chain);
    static DirChildren scan_dir(const QString& path, bool show_all = true);
    static DirChildren scan_root_dir(const QString& root, const QString& path, bool show_all);
    static QString dir_sig(const DirChildren& children);
    static DirSyncResult sync_dir(SqliteConnection& conn, qint64 root_id, const QString& path,
                                  const DirChildren& children, const std::optional<QString>& sig = std::nullopt,
                                  bool commit = true);
    static QStringList delete_subtree(SqliteConnection& conn, qint64 root_id, const QString& dirpath);
    // What lies below the folder goes, its own row stays: a file system
    // mounted on it since hides what the root's own file system held there.
    static QStringList delete_below(SqliteConnection& conn, qint64 root_id, const QString& dirpath);
    // Whether the index holds a listing of the folder (anything below it).
    static bool holds_below(SqliteConnection& conn, qint64 root_id, const QString& dirpath);
    // The folder watcher's refresh of a folder's children, as the folder
    // stands, on a connection of the calling thread's own. Any refusal of
    // the index throws SqliteError, rolled back.
    DirSyncResult refresh_dir(const QString& root, const QString& path);

    // Queries: lazy, on a read connection of their own; keywords match
    // literally. What lies in a folder of `left_out` (the roots inside this
    // one that the query lists on their own, NestedRoots::inside) is left out.
    FileFilterQuery iter_filter(const QString& root, const QStringList& keywords,
                                std::optional<int> kind = std::nullopt, std::function<bool()> cancel_check = {},
                                const QStringList& left_out = {});
    qint64 count_files(const QString& root, std::optional<int> kind = std::nullopt,
                       std::function<bool()> cancel_check = {}, const QStringList& left_out = {});

    // Listings, single records, clearing.
    QStringList all_dirs_ro(const QString& root, int limit = 20000);
    // all_dirs_ro plus the indexed folders that hold no file (they have no
    // directory record): what a watcher must follow. At most `limit` each.
    QStringList all_folders_ro(const QString& root, int limit = 20000);
    void update_file_record(const QString& root, const QString& path, const QString& name, qint64 size, double mtime,
                            bool is_dir, const QString& dirname);
    static void refresh_root_count(SqliteConnection& conn, qint64 root_id);
    // The number of the root's file rows.
    static qint64 root_file_count(SqliteConnection& conn, qint64 root_id);
    // The root's id when its row is stored with the flag `show_all`.
    static std::optional<qint64> stored_root_id(SqliteConnection& conn, const QString& root, bool show_all);
    // Forgets every root at once; the files go on a thread of the store's,
    // and connections opened before they are gone wait for it. It waits for
    // the store's own threads first: a caller on the GUI thread stops them
    // (interrupt_running_work) and lets them end before it clears, since a
    // checkpoint of a large log runs on for a second or more.
    void clear();
    // The files of the last clear are still being removed: a connection
    // opened now would wait for them.
    bool clearing_files() const;
    // Stops the running vacuum or name-index rebuild at its next statement;
    // later ones still start.
    void interrupt_running_work();
    bool has_running_threads();

    // Edits after the user's own file operations, on a connection of the
    // calling thread's own. A write the index refuses throws SqliteError,
    // rolled back; the removal first does what the other partitions take.
    int remove_files_by_paths(const QStringList& paths);
    bool rename_path(const QString& old_path, const QString& new_path);
    bool rename_subtree_path(const QString& old_full, const QString& new_full);

    // The page's edits (the user's renames and deletes, the folder
    // watcher's updates): each returns at once, and its index part runs on
    // the store's edit writer (IndexEditWriter) in the order posted, waiting
    // there for the file as long as a build or a monitor holds it. Each goes
    // by the disk as it stands at its turn, so that a change the monitor
    // wrote before it stays true: a path made again since keeps its rows,
    // and a new name already listed is not listed twice. `done`
    // hears the outcome on the writer's thread; an edit stopped by the end
    // of the program or dropped by a clear hears nothing.
    struct EditOutcome {
        std::exception_ptr failure; // the index refused the edit
        bool changed = false;       // the index's rows changed
        DirSyncResult dir;          // a folder refresh's result
    };
    using EditDone = std::function<void(const EditOutcome&)>;
    void post_rename(const QString& old_path, const QString& new_path, EditDone done = {});
    void post_removal(const QStringList& paths, EditDone done = {});
    void post_dir_refresh(const QString& root, const QString& path, EditDone done = {});
    // The file read at its turn; one gone by then is its folder's refresh.
    void post_file_record(const QString& root, const QString& path, EditDone done = {});
    // Every edit posted so far has ended, within `wait_ms`.
    bool wait_edits(int wait_ms);
    // Any thread: the number of edits posted so far; a worker waits for
    // those up to it (until `stop` says so), so that it reads what they made.
    quint64 edits_posted() const;
    void wait_edits_through(quint64 posted, const std::function<bool()>& stop) const;

    // Whether some connection of this store still holds `db_path` open.
    bool is_held(const QString& db_path) const;
    // The number of the root's latest build, begun at create_pending or
    // begin_build (0 for a root never built here). A write refused under an
    // older number is over: that build walks the disk anew after it.
    quint64 build_of(const QString& root) const;

private:
    // The roots of stored folders that no row of `roots` names: what a
    // removal of old rows ended early left.
    static std::vector<qint64> rootless_ids(SqliteConnection& conn);
    // The root's entry, made when it has none; under lock_.
    RootMeta& entry_locked(const QString& root);
    // The index's database files, of known roots and found on disk.
    QSet<QString> index_files() const;
    struct OpenFiles;
    // True when the files went; one still open stays noted.
    bool set_aside_damaged(const QString& partition, const QString& why);
    static bool held_in(OpenFiles& files, const QString& db_path);
    static bool any_held(OpenFiles& files);
    static void remove_index_files(OpenFiles& files);
    // The root's row already says it is ready, with `count` (or the rows it
    // holds) and the entry's flag: the entry takes the row's id and count,
    // and a persist writes nothing, which a full or read-only disk would
    // refuse even for the same values. False when it cannot tell.
    bool readiness_stored(const QString& root, std::optional<qint64> count);
    // At the validation of a root's stored index: one cut short is made again.
    void restore_name_index_if_missing(const QString& root, SqliteConnection& conn);
    // `detachable`: the body touches nothing of the store but background_.
    void start_store_thread(const QString& name, std::function<void()> body, bool detachable = false);
    void reap_threads(bool wait_all);
    // A thread of the store that has ended goes on the thread that made the
    // store: the report of its end is delivered there, and is never left
    // to reach an object another thread deleted meanwhile.
    static void drop_ended_thread(GuardedThread* thread);
    // Waits for every thread of the store until `deadline`, then reaps the
    // ended ones; true when none runs any more.
    bool wait_threads(const QDeadlineTimer& deadline);
    // `work` on a detachable thread named `name`_partition, for the
    // partition's database.
    void start_partition_work(const QString& name, const QString& root,
                              void (*work)(const QString& db, StoreBackground* background));
    // At the end: waits for every thread, for the detachable ones together
    // at most `bound_ms`, and leaves one that overruns to end by itself;
    // none starts afterwards.
    void reap_threads_bounded(int bound_ms);
    // A write connection for an edit, which the edit writer's stop ends.
    IndexConn edit_conn(const QString& partition);
    static void rollback_edit(SqliteConnection& conn);
    // Posts `edit` to the edit writer; a failure is logged under `where`
    // and handed to `done` with the outcome.
    void run_edit(const char* where, EditDone done, const std::function<void(EditOutcome&)>& edit);
    // Something (a link included) lies at `path` now.
    static bool on_disk(const QString& path);
    // Lists the entry at `path` as it stands now in every root holding it;
    // false when none does.
    bool list_entry(const QString& path);
    // The calling thread is one of the store's own.
    bool on_store_thread();
    // Whether any of `among` still runs (and is still the store's).
    bool threads_running(const std::vector<quint64>& among);
    // The ids of the roots whose rows may hold the path (it lies at or below them).
    static std::vector<qint64> roots_holding(SqliteConnection& conn, const QString& folded_path);
    // Under lock_: the partition's file is gone or new; no root of it is
    // ready or holds rows there.
    void forget_rows_locked(const QString& partition);

    mutable std::recursive_mutex lock_;
    QHash<QString, RootMeta> meta_;
    quint64 builds_begun_ = 0;         // numbers the builds, under lock_
    QSet<QString> compactions_asked_;  // partitions given back by a VACUUM, under lock_
    QSet<QString> damaged_partitions_; // noted damaged, not yet set aside; under lock_
    QSet<QString> afresh_partitions_;  // a build there ended on a full disk; under lock_
    QHash<QString, IndexConn> mt_conns_;
    std::shared_ptr<OpenFiles> open_files_;
    std::shared_ptr<StoreBackground> background_;
    std::unique_ptr<IndexEditWriter> edits_;
    struct StoreThread {
        GuardedThread* thread;
        bool detachable;
        // Told apart by this, never by the address: a reaped thread's may
        // be a new one's.
        quint64 serial;
    };
    std::mutex threads_mutex_;
    std::vector<StoreThread> threads_;
    quint64 threads_started_ = 0;
    bool threads_closed_ = false; // the store's end has taken the list: none starts
    QThread* owner_thread_;       // the thread that made the store
    std::atomic<qint64> changes_begun_{0};
    std::atomic<qint64> changes_ended_{0};
    WakeListeners free_wanted_;
};

} // namespace brindle
