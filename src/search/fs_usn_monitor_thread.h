#pragma once
// Keeps one drive's index and the visible results current. Where the drive
// has an NTFS change journal it follows the journal; Linux drivers keep
// none, so there it reads inotify on this thread over the indexed folders of
// the query roots on its drive (shallowest first, up to half the user's
// watch limit; the program's own folders never; a root whose folders the
// index cannot list yet is listed again at a later pass, and what changed
// in them meanwhile read). Changes pass the build's
// rule of use (exclusions with the own folders always out, the hidden rule)
// or are dropped, so the program's own index writes never feed back. Changes
// are batched (a file's later record replaces its earlier one in the batch,
// and inotify's file is looked at once, as the batch is taken), written
// into the index, then announced with usn_results; a batch of 3,000 is
// written and announced as one usn_bulk, and after an inotify queue
// overflow the roots are walked again before usn_bulk, so the index never
// misses what the monitor saw or lost. Its walks and watches stay on each
// root's file system; a root that becomes another file system (a disk
// mounted onto it or taken from under it) is walked again at once, then
// usn_bulk. Between changes it sleeps on its descriptors (inotify, the
// mount table, builds asking, its own wake-up, which the store's wish for a
// file free calls too, and the kept connection's file): only a batch's wait
// and the kept connection's quiet spell and close (UpkeepConnection) set a
// time to wake.
// A root being built is followed from the start of its walk (BuildFollow):
// its changes wait in memory, at most HELD_CAP, and go into the index once
// its rows are committed; past the cap the root is walked again instead.
// It keeps feeding the index while the page is parked. usn_failed when
// neither the journal nor inotify can be read. A write the index refuses is
// rolled back: its root's changes are not announced, write_failed names the
// root (its key) and the cause instead. coverage() tells which roots it
// has followed whole and without a break (MonitorCoverage): a verification
// leaves those out.
#include "Calendar/core/guarded_thread.h"
#include "Calendar/search_support/usn_path_resolver.h"
#include "search/build_follow.h"
#include "search/inotify_watch_table.h"
#include "search/monitor_coverage.h"
#include "search/nested_roots.h"
#include "search/path_filter.h"
#include "search/root_bounds.h"
#include "search/upkeep_connection.h"
#include "search/usn_change_record.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

namespace brindle {

class FileIndexStore;
class SqliteConnection;
class VolumeDevice;

class FsUsnMonitorThread : public GuardedThread {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FsUsnMonitorThread)
public:
    static constexpr int BULK_THRESHOLD = 3000;
    static constexpr int FLUSH_RECORDS = 2500;
    // A batch is written at once at FLUSH_RECORDS, else once more than its
    // wait has passed since the last write: 0.3 s for one change, 0.1 s
    // more for each further one waiting, up to 0.7 s. A change after a quiet
    // spell goes at once (inotify's gives the file's write and close 20 ms
    // to follow it); changes that keep coming share each commit's pages
    // and log frames the more the faster they come, and none waits much
    // past 0.7 s, so a new file is in the index within a second. Half a
    // second of 5,000 changes a second fits in one batch, still shown
    // change by change (below BULK_THRESHOLD).
    static constexpr double FLUSH_SECONDS = 0.3;
    static constexpr double FLUSH_SECONDS_PER_RECORD = 0.1;
    static constexpr double FLUSH_SECONDS_MOST = 0.7;
    static double flush_wait(int waiting);
    static constexpr int HELD_CAP = 100000;

    FsUsnMonitorThread(const QString& drive, FileIndexStore* store, std::function<QStringList()> get_roots,
                       const QStringList& excluded, const QStringList& includes, bool show_all,
                       QObject* parent = nullptr);

    ~FsUsnMonitorThread() override;

    void cancel()
    {
        cancelled_.store(true);
        wake();
    }
    // The index gained folders (a verification found them): watch those too.
    void follow_new_folders()
    {
        recover_.store(true);
        wake();
    }
    // The query's roots changed: roots added are followed once their rows are in.
    void roots_changed()
    {
        roots_moved_.store(true);
        wake();
    }

    // Off: a drive without a readable journal fails instead of using inotify.
    void set_inotify_allowed(bool on) { inotify_allowed_ = on; }
    // True once inotify watches the folders the roots held at the start:
    // a change made from then on is seen.
    bool watching() const { return watching_.load(); }
    // What a build of a root on this drive tells the monitor.
    std::shared_ptr<BuildFollow> build_follow() const { return follow_; }
    // The roots it follows whole, each in its unbroken spell.
    std::shared_ptr<const MonitorCoverage> coverage() const { return coverage_; }
    // Before the start (tests): its watches count against `budget`.
    void set_watch_budget(std::shared_ptr<InotifyWatchBudget> budget);
    // Before the start (tests): fewer changes kept than HELD_CAP.
    void set_held_cap(int cap) { held_cap_ = cap; }
    // Seconds of a steady clock, read on this thread: a test sets it before
    // start to decide when batches are due.
    void set_clock(std::function<double()> now) { clock_ = std::move(now); }

    // The key of the query root `full` is listed under: the innermost of
    // those whose rows hold it (NestedRoots), as the roots stood at the
    // last refresh_roots().
    std::optional<QString> _root_for(const QString& full);
    bool _under_root(const QString& full) { return !holding_roots(full).isEmpty(); }
    // ("add" / "remove" / none, resolved old path for a rename's old name).
    std::pair<QString, std::optional<QString>> _classify(std::uint32_t reason, std::uint64_t file_ref,
                                                         std::uint64_t parent_ref, const QString& name, VolumeDevice& h,
                                                         UsnDirCache& cache, const QString& dl);
    // Writes the batch into every root holding each record, then announces
    // what the index took.
    void _apply_and_emit(UsnChangeBatch batch);
    // Writes the batch into the index without announcing it row by row,
    // telling in each record what its write did; returns the keys of the
    // roots whose write failed. Each record goes into every root holding
    // it, or into `only`.
    QSet<QString> _write_batch(UsnChangeBatch& batch, const std::optional<QString>& only = std::nullopt);
    // Walks the roots on this drive again and brings the index in line:
    // after the kernel dropped change events nothing else says what changed.
    void _resync_roots();
    void _resync_root(const QString& root);
    // Lists `path` of `root` again into the caller's transaction, staying on
    // the root's file system, committing between folders now and then; the
    // caller commits the rest. Gives the number of rows it changed.
    int _rescan_subtree(SqliteConnection& conn, qint64 rid, const QString& root, const QString& path);

signals:
    void usn_results(const brindle::UsnChangeBatch& batch);
    void usn_bulk();
    void usn_failed(const QString& text);
    // `build`: the root's build (FileIndexStore::build_of) when the write was refused.
    void write_failed(const QString& root_key, const QString& cause, quint64 build);

protected:
    void work() override;

private:
    // Per record of a batch, the roots it is written into, as indexes of
    // the roots at the last refresh_roots(): found once a record.
    using BatchRoots = std::vector<NestedRoots::Holding>;
    // What a batch writes now, and into which roots.
    struct WriteNow {
        UsnChangeBatch records;
        BatchRoots roots;
    };
    // Root keys each with the records written into it, outer roots first.
    using RootGroups = std::vector<std::pair<QString, std::vector<UsnChangeRecord*>>>;

    // Takes in the roots the query has now (once per read, not per change).
    void refresh_roots();
    // The bounds of the root's walks, made once until the file systems
    // mounted inside the roots change.
    std::shared_ptr<const RootBounds> bounds_of(const QString& root);
    // The roots whose rows hold `full`, outer ones first, each key once.
    NestedRoots::Holding holding_roots(const QString& full);
    BatchRoots holding_roots(const UsnChangeBatch& batch);
    void apply_and_emit(UsnChangeBatch batch, const BatchRoots& roots);
    QSet<QString> write_into(UsnChangeBatch& batch, const BatchRoots& roots);
    QSet<QString> write_groups(const RootGroups& groups);
    bool accepts(const QString& full, const QString& name, bool is_dir) const;
    // Walks `path` of `root` again and brings its rows in line: false when
    // that changed nothing below the root's top, or was refused.
    bool resync_under(const QString& root, const QString& path);
    // Lists `folder` of a root again into its rows; the subfolders to walk
    // on go to `subdirs` when given. Gives the number of rows it changed.
    int list_again(SqliteConnection& conn, qint64 rid, const RootBounds& bounds, const ChainedFolder& folder,
                   std::vector<ChainedFolder>* subdirs);
    // In a handler of a refused write: rolls `conn` back, drops the root's
    // stored readiness and tells write_failed. `build`: the root's build when
    // the write began.
    void note_failure(const QString& root_key, SqliteConnection* conn, quint64 build);
    // `look`: an "add" whose entry is read from the disk when the batch is
    // taken, once however many events named it.
    void add_record(UsnChangeRecord rec, bool look = false);
    // The batch so far, without the records later ones replaced; empties it.
    UsnChangeBatch take_batch();
    void drop_batch();
    int batch_size() const { return int(batch_.size()) - replaced_; }
    // The records of roots being built are kept; the rest are returned,
    // each with the roots it is written into now.
    WriteNow hold_building(UsnChangeBatch batch);
    // The root's build state, a dropped root that is ready again followed anew.
    BuildFollow::State follow_state(const QString& root_key);
    // Writes what was kept for the committed roots `keys`, after what the
    // batch holds; called once every change read before they asked is in.
    void release_committed(const QStringList& keys);
    // Written and announced as one usn_bulk from BULK_THRESHOLD records, else one by one.
    void write_out(WriteNow batch);
    void flush_check();
    // Any thread: the loop wakes at once.
    void wake() const;
    // Milliseconds the inotify loop may sleep (-1: until something happens),
    // `soon` a bound of its caller's, seconds from now.
    int sleep_ms(std::optional<double> soon) const;
    void drain();
    void run_monitor();
    // False when the journal turned out not active before anything was read.
    bool run_journal(VolumeDevice& h, std::uint64_t journal_id, std::int64_t start_usn);
    bool run_inotify(QString* error);

    QString drive_;
    FileIndexStore* store_;
    std::function<QStringList()> get_roots_;
    QStringList roots_seen_;
    // The mount points nested_ was made with.
    QStringList mounts_seen_;
    QStringList root_keys_;
    // Per root, the first root with the same key: a root named twice is written once.
    std::vector<int> first_of_key_;
    NestedRoots nested_{QStringList{}};
    QHash<QString, std::shared_ptr<const RootBounds>> bounds_; // by root key
    PathFilter filter_;
    bool show_all_;
    bool inotify_allowed_ = true;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> recover_{false};
    std::atomic<bool> watching_{false};
    std::atomic<bool> roots_moved_{false};
    int wake_fd_ = -1;
    UsnChangeBatch batch_;
    // Per record of batch_: its entry is to be read at take_batch().
    std::vector<bool> look_;
    // Where a file's record waits in batch_; a replaced one is left with no kind.
    QHash<QString, std::size_t> file_at_;
    int replaced_ = 0;
    std::function<double()> clock_;
    // By clock_, when the last batch was written (or the run began).
    double last_write_ = 0.0;
    UpkeepConnection upkeep_;
    std::shared_ptr<InotifyWatchTable> watches_;
    std::shared_ptr<BuildFollow> follow_;
    std::shared_ptr<MonitorCoverage> coverage_;
    QHash<QString, UsnChangeBatch> held_; // by root key
    int held_count_ = 0;
    int held_cap_ = HELD_CAP;
    QSet<QString> resync_at_release_;
    QHash<QString, QString> refused_; // root key -> cause of the last write refused
};

} // namespace brindle
