// What the engine tells: live progress, the saved resume point of a row,
// status lines and a snapshot of its state.
#include "schedule_player/schedule_engine.h"

#include "schedule_mode/schedule_store.h"
#include "schedule_player/schedule_engine_internal.h"

namespace brindle::schedule_player {

void ScheduleEngine::status(const QString& text)
{
    _safe_call("on_status", [&](ScheduleMediaBackend& b) { b.on_status(text); });
}

void ScheduleEngine::_emit_progress(int ri, const RowRuntime& rt)
{
    const QString file = rt.file_at(rt.cur);
    const int pos = rt.pos;
    const int duration = std::max(0, rt.duration);
    _safe_call("on_progress", [&](ScheduleMediaBackend& b) { b.on_progress(ri, file, pos, duration); });
}

// Saved as a change of this one row through the store, so the GUI's own
// edits of other rows and settings are never overwritten from here.
void ScheduleEngine::_persist_progress(int ri, const RowRuntime& rt, bool with_start_file)
{
    try {
        Json& all_rows = rows();
        if (ri < 0 || ri >= static_cast<int>(all_rows.size()))
            return; // no such row: nothing changed, nothing to save
        Json& row = all_rows[ri];
        if (!row.is_object())
            row = Json::object();
        SavedProgress saved;
        saved.course_dir = row.value("course_dir", Json(""));
        const auto earlier = unmerged_.find(ri);
        if (earlier != unmerged_.end() && earlier->second.course_dir == saved.course_dir)
            saved.earlier = earlier->second.earlier;
        saved.earlier.push_back(row.value("progress", Json()));
        ScheduleRowChange change;
        change.row = ri;
        change.course_dir = row_text(row, "course_dir");
        change.file = rt.file_at(rt.cur);
        change.pos = format_pos(rt.pos);
        row["progress"] = Json{{"file", change.file.toStdString()}, {"pos", change.pos.toStdString()}};
        saved.after = row["progress"];
        unmerged_[ri] = saved;
        std::optional<Json> start_file;
        if (with_start_file) {
            change.start_file = row_text(row, "start_file");
            start_file = Json(change.start_file->toStdString());
        }
        schedule_mode::ScheduleStore& store =
            store_ ? *store_ : schedule_mode::ScheduleStore::for_path(schedule_mode::config_path());
        const Json course_dir = row.value("course_dir", Json(""));
        // False: the row was moved or given another folder in the file meanwhile.
        if (!store.update_progress(ri, course_dir, row["progress"]["file"], row["progress"]["pos"], start_file))
            return;
        _safe_call("on_config_changed", [&](ScheduleMediaBackend& b) { b.on_config_changed(change); });
    } catch (...) {
        errors_ << QStringLiteral("persist: ") + current_failure_text();
    }
}

EngineSnapshot ScheduleEngine::state_snapshot()
{
    EngineSnapshot snap;
    snap.running = is_running();
    std::lock_guard hold(lock_);
    snap.playing = playing_;
    snap.active_key = active_key_;
    for (const auto& [ri, rt] : runtimes_) {
        snap.rows[ri] = RowSnapshot{static_cast<int>(rt.files.size()),
                                    rt.cur,
                                    rt.pos,
                                    rt.duration,
                                    rt.pending_gap,
                                    rt.group_start,
                                    rt.group_end,
                                    static_cast<int>(rt.played_dates.size()),
                                    rt.rounds};
    }
    snap.errors = errors_;
    return snap;
}

} // namespace brindle::schedule_player
