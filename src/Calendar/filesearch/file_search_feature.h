#pragma once
// The file-search page and its search flow, a feature part the main window
// owns. The page turns the search box into roots and keywords, has the
// index of roots without a usable stored index built on one background
// thread (watched by a watchdog), and streams matches from the one resident
// filter worker into the result table while the build runs. Stale work is
// told apart by numbers, never by disconnecting: every build carries its
// search's number (build_seq_) and every filter job its own
// (active_filter_seq_); batches and ends of other jobs are dropped. A worker
// signal never starts a job directly: the next job starts from the window's
// deferral queue. Everything runs on the GUI thread. Live upkeep keeps a
// shown result current: one change monitor per drive edits rows in place,
// a directory watcher serves drives whose monitor failed, and a periodic
// verification catches what both miss.
#include "Calendar/filesearch/file_search_constants.h"
#include "Calendar/filesearch/folder_looks.h"
#include "Calendar/filesearch/live_row_plan.h"
#include "Calendar/filesearch/paced_calls.h"
#include "Calendar/filesearch/result_actions_page.h"
#include "Calendar/filesearch/search_settings.h"
#include "Calendar/filesearch/verified_spells.h"
#include "search/file_filter_thread.h"
#include "search/file_index_types.h"
#include "search/filter_flag.h"
#include "search/retired_monitors.h"
#include "search/usn_change_record.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QFileSystemWatcher;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTableWidgetItem;
class QTimer;
class QVBoxLayout;
class QWidget;

namespace brindle {

class FileBuildThread;
class FileIndexStore;
class PreviewPane;
class ResultActions;
class FsUsnMonitorThread;
class IndexVerifyThread;
class WatchRegisterThread;
struct QueryRootsBox;
class ResultTable;
class SquarePreview;
class WindowConfig;
struct ToolPageStyle;

// What the page needs of the main window.
struct FileSearchHost {
    std::function<void(double ms, std::function<void()> fn, const QString& key)> defer;
    std::function<bool()> page_shown;         // the tools view shows this page
    std::function<void()> mem_release_self;   // trims the program's working set
    std::function<bool()> search_initialized; // the page's first search has run
    std::function<bool()> window_shown;       // visible and not minimised
    std::function<QWidget*()> dialog_parent;  // the main window
    WindowConfig* window_config = nullptr;
    QString settings_file; // file_search_settings.json
};

class FileSearchFeature : public QObject, public ResultActionsPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileSearchFeature)
public:
    explicit FileSearchFeature(FileSearchHost host, QObject* parent = nullptr);
    // Stops the build and the filter worker before the index store goes.
    ~FileSearchFeature() override;

    // Builds the page once; the caller owns the widget.
    QWidget* _create_file_search_page();
    bool page_built() const { return ui_.file_result_table != nullptr; }
    // Restyles the page's own widgets in `style`; nothing before it is built.
    void restyle(const ToolPageStyle& style);
    // Reads file_search_settings.json into the page (at construction and
    // after a cloud restore); the type box follows without writing it back.
    void _load_search_settings();
    // A line another part of the window puts up for a while (a cloud
    // transfer); ending it puts back the page's own line, unless something
    // else has been written over it meanwhile.
    void show_search_status(const QString& text);
    void end_search_status(const QString& text);

    // The page's widgets and the timers and watcher that drive it; null
    // before the page is built.
    struct Widgets {
        QWidget* page = nullptr;
        QLineEdit* search_edit = nullptr;
        QPushButton* search_paste_btn = nullptr;
        QComboBox* search_type_combo = nullptr;
        QPushButton* sidebar_toggle_btn = nullptr;
        ResultTable* file_result_table = nullptr;
        SquarePreview* preview_view = nullptr;
        QList<QPushButton*> tools_cmd_btns;
        QLabel* search_status_label = nullptr;
        ResultActions* result_actions = nullptr; // checks, rename, open, clipboard, trash
        QTimer* search_timer = nullptr;          // the search box's quiet time
        QTimer* fs_watchdog_timer = nullptr;
        QTimer* fs_usn_apply_timer = nullptr;
        QTimer* fs_refresh_timer = nullptr;
        QTimer* fs_verify_timer = nullptr;
        QTimer* watch_timer = nullptr;
        QFileSystemWatcher* fs_watcher = nullptr;
    };
    const Widgets& widgets() const { return ui_; }

    // A copy of the search flow's state, for checks from outside.
    struct Snapshot {
        qint64 search_seq = 0;
        qint64 build_seq = 0;
        qint64 active_filter_seq = 0;
        QStringList query_roots;
        QStringList query_keywords;
        int query_kind_index = 0;
        std::optional<QStringList> pending_query_keywords; // the query waiting for the worker
        bool filter_reset_pending = false;
        bool index_reset_pending = false; // 重建索引 or 清除缓存 waits for the workers to end
        bool filter_job_taken = false;    // the worker has started reading its job
        bool filter_worker_idle = true;   // the worker holds no job (its end may still be queued)
        QSet<QString> pending_build;
        QSet<QString> partial_roots;
        double index_elapsed = 0.0;
        bool index_elapsed_finalized = false;
        qint64 search_total = 0;
        int display_count = 0;
        qsizetype result_rows = 0;
        qsizetype checked_paths = 0;
        bool table_frozen = false;
        std::size_t pending_usn = 0;
        int usn_monitors = 0;
        int usn_monitors_watching = 0;
        QStringList watch_add_pending;
        QSet<QString> dirty_dirs;
        double last_verify_ts = 0.0;
        bool settings_open = false;
        bool layout_settling = false;
        SearchSettings settings;
    };
    Snapshot snapshot() const;

    // Test seam: puts the page into the state its worker signals and upkeep
    // passes then act on, for tests that feed those by hand instead of
    // running the workers. Only the fields set are applied.
    struct Stage {
        std::optional<QStringList> query_roots;
        std::optional<QStringList> query_keywords;
        std::optional<std::optional<int>> query_kind;
        std::optional<qint64> build_seq;
        std::optional<QSet<QString>> pending_build; // the build's clock starts now
        std::optional<bool> filter_reset_pending;
        std::optional<qint64> superseded_filter_seq;
        std::optional<UsnChangeBatch> pending_usn;
        std::optional<bool> parked;
        std::optional<QStringList> watch_add_pending;
        std::optional<double> last_verify_ts;
        std::optional<int> max_display_rows;
    };
    void stage(const Stage& s);

    // Injected clocks: wall-clock and monotonic seconds.
    void set_wall_clock(std::function<double()> clock) { wall_clock_ = std::move(clock); }
    void set_monotonic_clock(std::function<double()> clock) { monotonic_clock_ = std::move(clock); }
    // Off: a drive without a journal fails over to the watcher (tests, and
    // BRINDLECAL_FS_NO_INOTIFY=1 to try that path by hand).
    void set_inotify_allowed(bool allowed) { fs_inotify_allowed_ = allowed; }
    void stop_verify_timer();

    // --- starting a search ---
    void start_file_search(bool force_reindex = false);

    // --- index build and watchdog ---
    void _fs_arm_build_watchdog();
    void _fs_watchdog_tick();
    void _on_build_progress(qint64 count, qint64 seq);
    void _on_index_partial_ready(const QString& root, qint64 seq);
    void _on_index_root_finished(const QString& root, qint64 count, qint64 seq, double seconds);
    void _on_build_failed(const QString& cause, qint64 seq);
    // A write of the root's records was refused after its build (a monitor,
    // the watcher, a verification): the root is built again at the next
    // search, its rows stay listed until then, and the status says why.
    // `build` is the root's build the write was made for (a report can reach
    // the page late): one a later build has walked past is over.
    void _on_index_write_failed(const QString& root_key, const QString& cause, quint64 build);
    bool _build_stale(qint64 seq) const { return seq != 0 && build_seq_ != 0 && seq != build_seq_; }

    // --- filter jobs ---
    void _on_filter_batch(const FileResultBatch& rows, qint64 seq);
    bool _filter_in_flight() const;
    void _cancel_index_work();
    // The exit's checkpoint of the index logs, once a build told to stop has
    // ended within `wait_ms`; else the logs are left to the next start.
    // True when it was done in time.
    bool _checkpoint_index_at_exit(int wait_ms);

    // --- rows, refresh pass ---
    void _fs_table_freeze();
    void _fs_table_thaw();

    // --- search row and side bar ---
    void _sync_search_row_to_splitter();
    void _restore_file_search_layout();
    // The splitter sizes [list, side bar] a restore sets for the splitter's
    // `total` width and the stored side bar width.
    static std::pair<int, int> _fs_sidebar_split(int total, int sidebar_w);
    // A maximise or restore: re-lays the page out over the animation and
    // ticks until the geometry has settled.
    void _fs_window_state_changed();

    // --- live upkeep: rows, monitors, watcher, verification, parking ---
    // (file_search_rows.cpp, file_search_usn.cpp, file_search_watch.cpp,
    // file_search_upkeep.cpp, file_search_reset.cpp)
    bool _fs_row_matches(const QString& name, int kind) const;
    int _fs_row_of(const QString& full) const;
    bool _fs_add_row(const QString& full, bool is_dir, qint64 size, double mtime);
    int _fs_remove_row(const QString& full, bool subtree = false);
    // The user's pick is held across a pass over the list (a new query,
    // `reset`, drops it) and selected again where it went at the pass's end.
    void _fs_capture_selection(bool reset = false);
    void _fs_restore_selection();

    bool _fs_start_usn_monitor_for(const QString& root);
    // The roots' changes are followed from the start of `build`'s walk by
    // their drives' monitors, which start now.
    void _fs_follow_from_walk(FileBuildThread* build, const QStringList& roots);
    // Tells every monitor to stop and goes on: the next build waits for
    // their end before it writes.
    void _fs_retire_usn_monitors();
    // The same, then waits (within a close's budget) for every monitor told
    // to stop: for the close. One still running at the end of the wait
    // deletes itself once ended, and the store outlives it.
    void _fs_stop_usn_monitors();
    void _fs_apply_usn_partial();
    void _on_usn_results(const UsnChangeBatch& batch);
    void _on_usn_bulk();

    void _on_watch_dirs_ready(const QStringList& dirs);
    void _add_watch_dirs(const QStringList& dirs);
    // The query roots whose rows hold the path, outer ones first (NestedRoots).
    QStringList _roots_of_path(const QString& path) const;
    void _reset_watch_dirs();
    // One that runs on past the wait deletes itself once ended; the store outlives it.
    void _stop_watch_registration(int wait_ms);
    void _on_fs_dir_changed(const QString& path);
    void _process_fs_changes();

    // Walks the ready roots that no monitor has followed whole since their
    // last verification went through (VerifiedSpells).
    IndexVerifyThread* _start_index_verify();
    // The spell the monitor of the root's drive follows it in, when it
    // watches every folder of it.
    std::optional<MonitorCoverage::Spell> _fs_monitor_spell(const QString& root) const;
    IndexVerifyThread* _get_verify_worker();
    // Waiting, one that runs on past the wait is deleted once ended; the
    // store outlives it.
    void _cancel_verify(bool wait);
    void _fs_park();
    void _fs_resume();
    void _fs_checkpoint(const QString& root, int retry = 2);
    void _fs_checkpoint_poll(const QString& root, const QString& partition, int retry, int polls = 4);
    void _fs_verify_on_activate();

    void _fs_rebuild_index();

    FileIndexStore* file_index() const override { return file_index_.get(); }
    FileBuildThread* build_thread() const;

private:
    // What the result actions reach of the page.
    ResultTable* result_table() const override { return ui_.file_result_table; }
    QWidget* page_window() const override;
    void show_action_status(const QString& text) override { set_status(text); }
    QSet<QString>& checked_paths() override { return fs_checked_paths_; }
    void row_renamed(const QString& old_path, const QString& new_path) override;
    void refresh_preview() override;
    void search_again() override { start_file_search(); }
    QString index_edit_failed(const QStringList& paths, const std::exception_ptr& error) override;

    void set_status(const QString& text);
    int display_limit() const;
    void build_search_row(QVBoxLayout* layout);
    void build_result_table();
    void build_sidebar();
    void restore_saved_widths();
    void submit_filter(const QStringList& roots, const QString& mode);
    void create_live_upkeep(); // watcher and the upkeep timers
    void wire_index_buttons(); // "重建索引", "清除缓存", "设置"

    // --- starting a search ---
    void _on_search_type_changed(int index);
    qint64 _next_search_seq() { return ++search_seq_; }
    QStringList _default_search_roots() const;

    // --- index build ---
    void _start_background_prepare(bool force_reindex, qint64 seq);
    void _build_thread_done(FileBuildThread* sender, qint64 seq);
    // A build an error ended: its unfinished roots stay not ready, the next
    // search builds them again, and the status says why.
    void _fs_end_failed_build();
    // The status line of a failed build, change or read, with `shown` rows
    // listed; "" while none stands.
    QString _fs_failure_text(int shown) const;
    // `line`, or the standing failure's line in its place: a later change or
    // count never reads as current rows over a failure.
    QString _fs_line_unless_failed(const QString& line) const;
    // A query root neither whole nor being built: with no failure said, the
    // index lost it (its file removed, or made anew by a change since).
    bool _fs_root_lost(const QString& root) const;
    // A query root the index lost, with no failure said, is built again by a
    // search of its own, and the line says so; true when that began.
    bool _fs_rebuild_lost_roots();
    // Says a done line (`line`, or the standing failure's) only while every
    // query root is whole; else _fs_rebuild_lost_roots.
    void _fs_say_done(const QString& line);
    // In a handler of a write the watcher's refresh of `root` could not make.
    void _fs_watch_write_failed(const QString& root, const std::exception_ptr& error);
    // The index took (or refused) the changes of a watcher's pass.
    void _fs_changes_written(bool changed);
    // A search meets `root` not ready on a read-only index disk: no build
    // starts, and the line says the disk is read-only.
    void _fs_note_unwritable(const QString& root);
    // Stores the root's readiness; a refusal of that write is told as a
    // failed change of the root.
    void _fs_persist_ready(const QString& root, std::optional<qint64> count = std::nullopt);
    // A database found damaged is set aside and the search runs again,
    // building it anew; true when that began.
    bool _fs_rebuild_damaged();
    void _fs_search_after_set_aside();
    // The search box's query searched again on a clean turn, its roots
    // checked anew; `line` says why meanwhile.
    void _fs_search_anew(const QString& line);
    // A damaged database still held open by a reader or writer is tried
    // again every half second, for 20 s at most; after that the next search
    // sets it aside.
    void _fs_retry_damaged_set_aside();

    // --- filter jobs ---
    FileFilterThread* _get_filter_worker();
    void _start_filter_all();
    void _post_fs_refresh();
    void _on_filter_job_done(qint64 total, qint64 seq, const QString& mode);
    void _on_filter_done(qint64 total, qint64 seq);
    void _fs_refresh_done(qint64 total, qint64 seq);
    void _maybe_start_pending();
    void _schedule_pending_start();
    // A job a waiting query replaced has ended: that query runs next.
    void _end_superseded_pass();
    // --- passes held while a name is edited ---
    bool _fs_editing_name() const;
    // No pass starts while a name is edited or a rename or delete of the
    // page is on its way.
    bool _fs_passes_held() const;
    // A pass of `mode` ("filter" or "refresh") runs once the editor closed.
    void _fs_pass_after_edit(const QString& mode);
    // A job whose rows came while the editor was open ends its pass without
    // touching the rows.
    void _fs_end_pass_held_for_edit(const QString& mode);
    void _fs_schedule_pass_after_edit();
    void _finish_query_if_done();
    void _cancel_filter();
    void _cancel_build();
    void _stop_filter_worker(int wait_ms);
    // `worker` was let go still running: the store outlives it.
    void _outlive(QThread* worker);

    // --- rows, sort, refresh pass ---
    void _append_rows(const FileResultBatch& rows);
    void _apply_result_sort();
    void _on_result_sort_changed();
    QString _type_filter_hint() const;
    // The note that query roots are being built or wait for their build; ""
    // when none is.
    QString _fs_still_indexing_note() const;
    void _fs_release_table_items();

    // --- search row and side bar ---
    void _set_search_row_stretch(bool collapsed);
    void _toggle_sidebar();
    void _fs_layout_settle();
    void _search_paste_toggle();
    void _search_update_paste_btn(const QString& text);
    void _on_search_splitter_moved();
    void _save_file_table_columns();

    // --- live upkeep ---
    // One change pass over the rows from the changes alone; no value when
    // only the query can tell (file_search_rows.cpp).
    std::optional<LiveRowPlan::Edits> _fs_plan_live_rows(const std::vector<UsnChangeRecord>& records) const;
    // Applies the plan to the rows and the count: true when rows came or went.
    bool _fs_apply_live_edits(const std::vector<UsnChangeRecord>& records, const LiveRowPlan::Edits& edits);
    void _fs_refresh_row_cells(int row, qint64 size, double mtime);
    // Adds a row for a matching path no row shows yet (limit checked), with
    // its place in the index when known.
    bool _fs_append_row(const QString& full, bool is_dir, qint64 size, double mtime, qint64 rowid = 0,
                        qint64 dir_id = 0);
    void _on_usn_failed(const QString& msg, const std::optional<QString>& dl, QObject* sender = nullptr);
    // Hands the current query roots to the monitors' threads.
    void _publish_query_roots();

    void _register_watch_dirs(const QString& root);
    void _schedule_watch_register(const QStringList& roots);
    void _watch_reg_thread_done(QObject* sender);
    void _remove_watch_dirs(const QStringList& dirs);
    void _process_watch_queue();
    void _on_fs_file_changed(const QString& path);

    void _on_index_verified(int added, int removed, int changed, int scanned);
    void _fs_resume_now();

    void _open_file_search_settings();
    void _open_file_search_settings_now();
    void _build_file_search_settings();
    void _fs_clear_cache();
    // Stops every worker that writes the index, then clears it.
    void _fs_reset_index_now();
    // The reset of the confirmed rebuild or clearing, then `then`, from later
    // turns of the event loop once every worker has ended.
    void _fs_reset_index_async(std::function<void()> then);

    // Layout settling after a maximise or restore.
    double fs_layout_settle_deadline_ = 0.0; // monotonic seconds
    std::optional<std::array<int, 4>> fs_layout_last_sig_;
    std::function<double()> monotonic_clock_;

    // Page state.
    FileResultBatch search_results_;
    qint64 search_total_ = 0;
    int display_count_ = 0;
    QString own_status_ = QStringLiteral("就绪"); // the page's last line of its own
    QSet<QString> fs_checked_paths_;              // path keys
    QStringList pending_roots_;
    QStringList query_roots_;
    QStringList filter_roots_; // the roots of the last filter job, in its order
    // The monitors' change commits as the last job was handed over (ended,
    // begun) and as its end was handled (begun): a change whose ticket
    // falls between may or may not be in its rows.
    std::pair<qint64, qint64> filter_commits_before_{0, 0};
    qint64 filter_commits_after_ = 0;
    bool fs_parked_ = false;
    QStringList query_keywords_;
    QString searched_text_; // the box's text as the last search read it
    // Whether the folders a search names and the drives it takes are there,
    // without waiting on a disk that stalls.
    FolderLooks* folder_looks_ = new FolderLooks(this);
    std::optional<int> query_kind_;
    int query_kind_index_ = 0;
    std::shared_ptr<FilterFlag> filter_cancel_ = std::make_shared<FilterFlag>();
    qint64 search_seq_ = 0;
    qint64 build_seq_ = 0;
    qint64 active_filter_seq_ = 0;
    // Jobs numbered up to here were superseded by a waiting query: their
    // rows and totals belong to the old query.
    qint64 superseded_filter_seq_ = 0;
    // The last job handed to the worker while its end is not handled yet; 0
    // for none.
    qint64 filter_unhandled_seq_ = 0;
    // The cause a job reported before its end, by job number: its end then
    // shows the error instead of a completed result.
    std::optional<std::pair<qint64, QString>> filter_failure_;
    // The worker's rows, failures and ends, in the order it sent them: a
    // query of thousands of rows fills the list over several turns of the
    // event loop instead of holding it in one.
    PacedCalls filter_replies_{FILTER_REPLY_BUDGET_MS};
    // The job whose rows came while a name was being edited: none of them
    // are shown, and the pass waiting in pass_after_edit_ runs it again.
    qint64 edit_dropped_filter_seq_ = 0;
    std::optional<QString> pass_after_edit_;
    std::optional<std::pair<QStringList, int>> search_roots_key_;
    double fs_index_start_ = 0.0;
    double fs_index_elapsed_ = 0.0;
    QHash<QString, double> fs_index_drive_seconds_; // per drive of the build
    QSet<QString> fs_pending_build_;
    // The cause that ended the last build, until a search builds again.
    std::optional<QString> fs_build_failure_;
    // The cause of the last change the index refused, until a search builds again.
    std::optional<QString> fs_update_failure_;
    // The cause a query could not read the index for, until a search builds again.
    std::optional<QString> fs_read_failure_;
    bool fs_index_elapsed_finalized_ = false;
    bool filter_reset_pending_ = false;
    bool fs_table_frozen_ = false;
    QSet<QString> fs_partial_roots_;
    bool fs_did_startup_verify_ = false;
    int fs_damage_retries_left_ = 0;
    int fs_watchdog_ticks_ = 0;
    struct PendingQuery {
        QStringList roots; // the query's full roots
        QStringList keywords;
        std::optional<int> kind;
    };
    std::optional<PendingQuery> filter_pending_;
    QPointer<FileFilterThread> filter_thread_;
    SearchSettings settings_; // search_*_dirs, show-all, row limit

    // Widgets; the ones the tests see are in ui_.
    Widgets ui_;
    QHBoxLayout* search_row_ = nullptr;
    QSplitter* search_splitter_ = nullptr;
    QWidget* search_sidebar_ = nullptr;
    bool sidebar_visible_ = true;
    PreviewPane* preview_pane_ = nullptr;

    // Live upkeep state.
    QMap<QString, QPointer<FsUsnMonitorThread>> fs_usn_monitors_; // drive key -> monitor
    QList<QPointer<FsUsnMonitorThread>> fs_retired_monitors_;     // told to stop, maybe still running
    // Every worker let go while it still ran, at whatever step: each goes on
    // through the store, which the page's end leaves to the last of them.
    QList<QPointer<QThread>> outliving_workers_;
    std::shared_ptr<RetiredMonitors> fs_retired_writers_ = std::make_shared<RetiredMonitors>();
    UsnChangeBatch fs_pending_usn_;
    QStringList watch_pending_roots_;
    QPointer<WatchRegisterThread> watch_reg_thread_;
    QStringList watch_add_pending_;
    QSet<QString> fs_dirty_dirs_;
    QSet<QString> fs_dirty_files_;
    double fs_last_verify_ts_ = 0.0;
    VerifiedSpells fs_verified_spells_;
    bool fs_settings_open_ = false;
    bool fs_reset_pending_ = false;
    bool fs_inotify_allowed_ = true;

    // Wall-clock seconds (tests replace it).
    std::function<double()> wall_clock_;

    FileSearchHost host_;
    std::unique_ptr<FileIndexStore> file_index_;
    QPointer<FileBuildThread> build_thread_;
    std::unique_ptr<FileFilterThread> filter_worker_;
    QPointer<IndexVerifyThread> verify_thread_;
    std::shared_ptr<QueryRootsBox> roots_box_;
};

} // namespace brindle
