// Slot entry and exit: the row's group and cursor for the day, the start
// reminder and the delayed course start; at the end the stop, the stored
// position, the played day and the end reminder.
#include "schedule_player/schedule_engine.h"

#include "schedule_mode/playback_group.h"
#include "schedule_mode/schedule_constants.h"
#include "schedule_mode/time_slots.h"
#include "schedule_player/reminder_timing.h"
#include "schedule_player/schedule_engine_internal.h"

namespace brindle::schedule_player {

namespace schedule_engine_slots_detail {

const QString& multi_loop_mode()
{
    static const QString mode = schedule_mode::play_modes().at(2);
    return mode;
}

const QString& single_loop_mode()
{
    static const QString mode = schedule_mode::play_modes().at(1);
    return mode;
}

} // namespace schedule_engine_slots_detail

bool ScheduleEngine::take_start_now_window()
{
    std::lock_guard hold(mailbox_->mutex);
    const bool inside = mono() < mailbox_->skip_reminder_until;
    if (inside)
        mailbox_->skip_reminder_until = 0.0; // one slot entry per window
    return inside;
}

void ScheduleEngine::_enter_slot(const QDateTime& now, const ActiveSlot& active)
{
    using namespace schedule_engine_slots_detail;
    const int ri = active.row;
    // Copies: the entries belong to cfg_, which this entry may write to.
    const ScheduleRow row = *active.row_entry;
    const Json slot = *active.slot_entry;
    cur_ri_ = ri;
    RowRuntime& rt = _rt(ri, row);
    const QString today = day_key(now);
    const QString mode = row_text(row, "play_mode");

    if (mode == multi_loop_mode() && !rt.files.isEmpty()) {
        const schedule_mode::PlaybackGroup group =
            schedule_mode::compute_group_range(rt.files, row_text(row, "course_dir"), row, &rt.dur_cache);
        rt.group_start = group.start;
        rt.group_end = group.end;
        const int c = start_index(rt.files, row);
        rt.cur = (group.start <= c && c < group.end) ? c : group.start;
    } else {
        bool moved_on = false;
        if (rt.last_day != today) {
            if (mode == single_loop_mode() && !rt.played_dates.isEmpty() && loop_day_reached(row, rt.played_dates)) {
                rt.group_start = next_group_start(rt.files, row, rt.group_start);
                rt.group_end.reset();
                rt.played_dates.clear();
                rt.rounds = 0;
                rt.cur = rt.group_start;
                moved_on = true;
            }
            rt.last_day = today;
        }
        if (!moved_on)
            rt.cur = rt.files.isEmpty() ? 0 : start_index(rt.files, row);
    }

    const bool skip = take_start_now_window();
    const QString reminder = row_text(row, "start_reminder");
    const long long delay_ms = skip ? 0 : course_delay_ms(cfg_, !reminder.isEmpty(), reminder, music_folder());
    const int reminder_sec = reminder_seconds(cfg_);
    if (!reminder.isEmpty() && !skip) {
        const QString ring = row_text(cfg_, schedule_mode::PRE_START_RING_KEY);
        _safe_call("play_reminder", [&](ScheduleMediaBackend& b) { b.play_reminder(reminder, reminder_sec, ring); });
    }
    const QString name = row_text(row, "name");
    status(QStringLiteral("课表：%1 %2-%3 开始").arg(name, row_text(slot, "start"), row_text(slot, "end")));

    if (delay_ms > 0) {
        rt.pending_gap = true;
        rt.pending_at = mono() + static_cast<double>(delay_ms) / 1000.0;
        rt.pending_row = row;
        rt.pos = 0;
        rt.pos_exact = 0.0;
        rt.duration = 0;
        playing_ = false;
        status(QStringLiteral("课表：%1 开始提醒中（%2 后播放课程）")
                   .arg(name, schedule_mode::format_reminder_span(Json(reminder_sec))));
        return;
    }
    const int seek = rt.files.isEmpty()
        ? 0
        : std::max(0, start_position(row, rt.file_at(rt.cur), schedule_mode::media_duration_sec, path_form_));
    _start_track(row, rt, seek);
}

void ScheduleEngine::_leave_slot(const QDateTime& now)
{
    const int ri = active_key_ ? active_key_->row : cur_ri_;
    const int si = active_key_ ? active_key_->slot : 0;
    const Json& all_rows = rows();
    const ScheduleRow row =
        (ri >= 0 && ri < static_cast<int>(all_rows.size())) ? all_rows[ri] : ScheduleRow(Json::object());
    RowRuntime fresh;
    const auto found = runtimes_.find(ri);
    RowRuntime& rt = found != runtimes_.end() ? found->second : fresh;

    _safe_call("stop_course", [](ScheduleMediaBackend& b) { b.stop_course(); });
    playing_ = false;
    rt.pending_gap = false;
    // The end of the day's first slot fixes how far today's group reached.
    if (si == 0 && !rt.files.isEmpty() && !rt.group_end)
        rt.group_end = std::min<int>(rt.files.size(), std::max(rt.group_start + 1, rt.cur + 1));
    _persist_progress(ri, rt);
    rt.played_dates.insert(day_key(now));

    const QString reminder = row_text(row, "end_reminder");
    if (!reminder.isEmpty()) {
        const int reminder_sec = reminder_seconds(cfg_);
        const QString ring = row_text(cfg_, schedule_mode::PRE_END_RING_KEY);
        _safe_call("play_reminder", [&](ScheduleMediaBackend& b) { b.play_reminder(reminder, reminder_sec, ring); });
    }
    const QString file = (rt.cur >= 0 && rt.cur < rt.files.size()) ? rt.files[rt.cur] : QString();
    status(QStringLiteral("课表：%1 结束，进度 %2 %3").arg(row_text(row, "name"), file, format_pos(rt.pos)));
    active_key_.reset();
}

} // namespace brindle::schedule_player
