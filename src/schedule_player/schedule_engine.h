#pragma once
// The timetable's playback scheduler. Once a second its thread
// (SchedulePlayer) takes the posted requests, finds the slot the wall clock
// is in, leaves the old slot and enters the new one when that changes, and
// advances the course that plays. It acts only through the media backend and
// can be ticked directly with any time, without a thread or a window.
//
// Threads: the engine works on its own copy of the timetable, taken at
// construction and at each reload, so no configuration is shared with the
// GUI. Everything the tick touches is guarded by one re-entrant engine lock
// held for the whole tick (disk and media work included). Requests, reload
// and the start-now window go through a separate short lock and wake the
// thread, so a GUI thread posting them never waits out a tick; stop and
// state_snapshot take the engine lock. Each start runs a thread with its own
// stop token: a run that was stopped (or superseded by a later start) ticks
// no more and, when superseded, sends no final course stop. The thread is
// started through start_thread, so the exit gate waits for it; it keeps only
// a weak reference to the engine between ticks and owns the state it shares,
// so one still running after its owner is gone frees nothing it touches. Positions it reaches are saved as row changes
// through the timetable store and announced with on_config_changed.
#include "schedule_player/course_playlist.h"
#include "schedule_player/row_runtime.h"
#include "schedule_player/schedule_clock.h"
#include "schedule_player/schedule_media_backend.h"

#include <QDateTime>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace brindle::schedule_mode {
class ScheduleStore;
}

namespace brindle::schedule_player {

inline constexpr double TICK_SEC = 1.0;
inline constexpr double MIN_TICK_SEC = 0.05;
inline constexpr double QUICK_EXIT_SEC = 2.0;
inline constexpr double START_NOW_WINDOW_SEC = 8.0;

struct ScheduleEngineOptions {
    std::function<QDateTime()> clock;  // local time; default: the system's
    std::function<double()> monotonic; // seconds; default: the steady clock
    double tick_sec = TICK_SEC;        // raised to MIN_TICK_SEC
    // Where progress is saved; default: the data folder's schedule.json.
    schedule_mode::ScheduleStore* store = nullptr;
    // Folder of the reminder and ring sounds; default: music_dir().
    std::optional<QString> music_folder;
    CoursePathForm path_form = CoursePathForm::Host;
};

struct RowSnapshot {
    int files = 0;
    int cur = 0;
    int pos = 0;
    int duration = 0;
    bool pending_gap = false;
    int group_start = 0;
    std::optional<int> group_end;
    int played_days = 0;
    int rounds = 0;
};

struct EngineSnapshot {
    bool running = false;
    bool playing = false;
    std::optional<SlotKey> active_key;
    std::map<int, RowSnapshot> rows;
    QStringList errors;
};

struct EngineMailbox;
struct EngineRun;
struct EngineRequest;

class ScheduleEngine : public std::enable_shared_from_this<ScheduleEngine> {
public:
    // `cfg` empty or not an object: the default timetable.
    static std::shared_ptr<ScheduleEngine> create(std::shared_ptr<ScheduleMediaBackend> backend,
                                                  ScheduleConfig cfg = Json(), ScheduleEngineOptions options = {});
    ~ScheduleEngine();
    ScheduleEngine(const ScheduleEngine&) = delete;
    ScheduleEngine& operator=(const ScheduleEngine&) = delete;

    // False when a thread of this engine is still running.
    bool start();
    // Ends the thread (waiting for it at most `timeout` seconds when `wait`,
    // never from the engine thread itself) and closes a course that plays.
    // Saves no progress and plays no end reminder.
    void stop(bool wait = true, double timeout = 5.0);
    bool is_running() const;
    // The next tick works on `cfg`; cursors and playback carry on.
    void reload(ScheduleConfig cfg);
    // One scheduling step: "idle", "waiting" or "playing". Failures propagate
    // (the thread records them).
    QString tick(const std::optional<QDateTime>& now = std::nullopt);

    // Queued for the next tick; false when `row_idx` is no whole number.
    bool request_switch_track(const Json& row_idx, const QString& file, bool set_start = false);
    // The next slot entry within 8 s skips its start reminder; all cursors
    // are dropped at the next tick.
    bool request_start_now();

    EngineSnapshot state_snapshot();

private:
    ScheduleEngine(std::shared_ptr<ScheduleMediaBackend> backend, ScheduleConfig cfg, ScheduleEngineOptions options);

    // The thread holds the engine (and through it the backend) only while it
    // ticks; the hand-over state and its run token it shares outright.
    static void run_loop(std::weak_ptr<ScheduleEngine> engine, std::shared_ptr<EngineMailbox> mailbox,
                         std::shared_ptr<EngineRun> run);
    void tick_for_run(const EngineRun& run);
    void finish_run(const std::shared_ptr<EngineRun>& run);
    QString tick_locked(const QDateTime& now);
    void take_mailbox();
    void keep_saved_progress(ScheduleConfig& incoming);
    void wake_locked();
    double mono() const;

    // Slot entry and exit.
    void _enter_slot(const QDateTime& now, const ActiveSlot& active);
    void _leave_slot(const QDateTime& now);
    bool take_start_now_window();

    // Playing one file.
    bool _start_track(const ScheduleRow& row, RowRuntime& rt, double seek);
    void _advance();
    void _close_track(RowRuntime& rt);
    void _on_track_end(const ScheduleRow& row, RowRuntime& rt, bool user_closed);
    void _play_next_track(const ScheduleRow& row, RowRuntime& rt, bool user_closed);

    // Reports and saves.
    void _emit_progress(int ri, const RowRuntime& rt);
    void _persist_progress(int ri, const RowRuntime& rt, bool with_start_file = false);
    void status(const QString& text);

    // Requests.
    void _drain_requests(std::vector<EngineRequest> requests);
    void _do_switch_track(int ri, const QString& rel, bool set_start);

    RowRuntime& _rt(int ri, const ScheduleRow& row);
    template <typename Call> void _safe_call(const char* name, Call&& call);
    Json& rows();
    QString music_folder() const;

    const std::shared_ptr<ScheduleMediaBackend> backend_;
    const std::function<QDateTime()> clock_;
    const std::function<double()> monotonic_;
    const double tick_sec_;
    schedule_mode::ScheduleStore* const store_;
    const std::optional<QString> music_folder_;
    const CoursePathForm path_form_;
    const std::shared_ptr<EngineMailbox> mailbox_;

    std::recursive_mutex lock_;
    ScheduleConfig cfg_;
    std::optional<SlotKey> active_key_;
    bool playing_ = false;
    std::map<int, RowRuntime> runtimes_;
    std::optional<double> last_tick_;
    QStringList errors_;
    int chain_quick_ = 0;
    int cur_ri_ = 0;

    // A row's resume point as saved by playback, until a reloaded timetable
    // shows that the GUI has taken it in: a reload made before the GUI merged
    // it still carries the value from before the save. Switches are the
    // GUI's own choice and are not kept here.
    struct SavedProgress {
        Json course_dir;
        std::vector<Json> earlier; // values a stale GUI copy may still hold
        Json after;
    };
    std::map<int, SavedProgress> unmerged_;
};

} // namespace brindle::schedule_player
