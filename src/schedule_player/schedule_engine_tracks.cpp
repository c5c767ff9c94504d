// One course file: opening it, following it every tick by the player's
// report or the engine's own clock, and what the play mode does at its end.
#include "schedule_player/schedule_engine.h"

#include "Calendar/core/crash_log.h"
#include "schedule_mode/course_files.h"
#include "schedule_mode/schedule_constants.h"
#include "schedule_player/schedule_engine_internal.h"

#include <cmath>

namespace brindle::schedule_player {

namespace schedule_engine_tracks_detail {

const QString kNoFilesText = QStringLiteral("课表：课程目录里没有可播放的音视频文件");

bool usable_number(const std::optional<double>& value)
{
    return value && std::isfinite(*value);
}

int whole_seconds(double value)
{
    return static_cast<int>(std::clamp(std::trunc(value), -2e9, 2e9));
}

} // namespace schedule_engine_tracks_detail

bool ScheduleEngine::_start_track(const ScheduleRow& row, RowRuntime& rt, double seek)
{
    if (rt.files.isEmpty()) {
        status(schedule_engine_tracks_detail::kNoFilesText);
        return false;
    }
    const QString rel = rt.file_at(rt.cur);
    rt.pos = std::max(0, schedule_engine_tracks_detail::whole_seconds(seek));
    rt.pos_exact = rt.pos;
    rt.duration = 0;
    const QString path = course_path(row, rel, path_form_);
    const double probed = schedule_mode::media_duration_sec(path);
    if (probed > 0)
        rt.duration = schedule_engine_tracks_detail::whole_seconds(probed);
    rt.track_started = mono();
    rt.pending_gap = false;
    const int start_sec = rt.pos;
    const bool video = is_video(rel);
    _safe_call("play_course", [&](ScheduleMediaBackend& b) { b.play_course(path, start_sec, video); });
    playing_ = true;
    last_tick_ = rt.track_started;
    _emit_progress(cur_ri_, rt);
    return true;
}

void ScheduleEngine::_advance()
{
    using namespace schedule_engine_tracks_detail;
    const Json& all_rows = rows();
    if (cur_ri_ < 0 || cur_ri_ >= static_cast<int>(all_rows.size()))
        return;
    const auto found = runtimes_.find(cur_ri_);
    if (found == runtimes_.end())
        return;
    const ScheduleRow row = all_rows[cur_ri_];
    RowRuntime& rt = found->second;

    if (rt.pending_gap) {
        if (mono() >= rt.pending_at) {
            rt.pending_gap = false;
            const ScheduleRow waiting = rt.pending_row.value_or(row);
            _start_track(waiting, rt, 0);
        }
        return;
    }
    if (!playing_)
        return;

    SchedulePollReport report;
    try {
        if (const auto got = backend_->poll())
            report = *got;
    } catch (...) {
        errors_ << QStringLiteral("poll: ") + current_failure_text();
    }
    if (usable_number(report.duration)) {
        const int d = whole_seconds(*report.duration);
        if (d > 0 && (rt.duration <= 0 || d <= rt.duration + 2))
            rt.duration = d;
    }
    bool started = true;
    try {
        started = backend_->ext_started();
    } catch (...) {
        _log_exc(QStringLiteral("ScheduleEngine._advance"));
        started = true; // a backend that cannot tell counts as started
    }
    if (!started) {
        // The external player has not shown the file yet: that time is not played.
        last_tick_ = mono();
        _emit_progress(cur_ri_, rt);
        return;
    }

    if (usable_number(report.position) && *report.position >= 0
        && (rt.duration <= 0 || *report.position <= rt.duration + 2)) {
        rt.pos = whole_seconds(*report.position);
        rt.pos_exact = *report.position;
        last_tick_ = mono();
    } else {
        const double t = mono();
        const double dt = (last_tick_ && *last_tick_ != 0.0) ? t - *last_tick_ : 0.0;
        if (dt > 0)
            rt.pos_exact += dt;
        rt.pos = whole_seconds(rt.pos_exact);
        last_tick_ = t;
    }

    bool finished = report.finished;
    bool user_closed = false;
    if (rt.duration > 0 && rt.pos >= rt.duration)
        finished = true;
    if (!finished && report.ext_done.value_or(false)) {
        finished = true;
        user_closed = true;
    }
    if (!finished) {
        _emit_progress(cur_ri_, rt);
        return;
    }
    if (!user_closed) {
        if (rt.duration != 0)
            rt.pos = rt.duration;
        rt.pos_exact = rt.pos;
    }
    _emit_progress(cur_ri_, rt);
    _safe_call("clear_finished", [](ScheduleMediaBackend& b) { b.clear_finished(); });
    _on_track_end(row, rt, user_closed);
}

void ScheduleEngine::_close_track(RowRuntime& rt)
{
    _safe_call("stop_course", [](ScheduleMediaBackend& b) { b.stop_course(); });
    playing_ = false;
    rt.pending_gap = false;
    if (rt.duration == 0)
        rt.duration = rt.pos; // a length never found shows where playback stopped
    rt.track_started = 0.0;
}

void ScheduleEngine::_on_track_end(const ScheduleRow& row, RowRuntime& rt, bool user_closed)
{
    QString mode = row_text(row, "play_mode");
    if (mode.isEmpty())
        mode = schedule_mode::play_modes().first();
    if (rt.files.isEmpty()) {
        _close_track(rt);
        status(schedule_engine_tracks_detail::kNoFilesText);
        return;
    }
    if (mode == schedule_mode::play_modes().at(1) && !user_closed) {
        rt.rounds += 1;
        if (schedule_mode::loop_finished(row, rt.played_dates.size(), rt.rounds)) {
            rt.rounds = 0;
            _close_track(rt);
            status(QStringLiteral("课表：%1 循环次数已达到，播放器已关闭（%2）")
                       .arg(row_text(row, "name"), course_base_name(rt.file_at(rt.cur))));
            return;
        }
        _safe_call("stop_course", [](ScheduleMediaBackend& b) { b.stop_course(); });
        _start_track(row, rt, 0);
        return;
    }
    _play_next_track(row, rt, user_closed);
}

void ScheduleEngine::_play_next_track(const ScheduleRow& row, RowRuntime& rt, bool user_closed)
{
    if (rt.files.isEmpty()) {
        _close_track(rt);
        return;
    }
    const int count = rt.files.size();
    const int end = std::clamp(rt.group_end && *rt.group_end > 0 ? *rt.group_end : count, 1, count);
    const int start = std::clamp(rt.group_start, 0, end - 1);
    const int next = rt.cur + 1;
    const QString name = row_text(row, "name");

    if (next >= end) {
        if (row_text(row, "play_mode") != schedule_mode::play_modes().at(2)) {
            _close_track(rt);
            status(QStringLiteral("课表：%1 播放列表已结束，播放器已关闭（%2）")
                       .arg(name, course_base_name(rt.file_at(rt.cur))));
            return;
        }
        _close_track(rt);
        chain_quick_ = 0;
        rt.cur = start;
        rt.pos = 0;
        rt.pos_exact = 0.0;
        rt.duration = 0;
        _start_track(row, rt, 0);
        _persist_progress(cur_ri_, rt);
        status(QStringLiteral("课表：%1 播放列表已播完，已从当天第一个文件重新播放 %2")
                   .arg(name, course_base_name(rt.file_at(rt.cur))));
        return;
    }

    const double elapsed = rt.track_started != 0.0 ? mono() - rt.track_started : 0.0;
    if (user_closed && rt.track_started != 0.0 && elapsed < QUICK_EXIT_SEC)
        chain_quick_ += 1;
    else
        chain_quick_ = 0;
    if (chain_quick_ >= 3) {
        chain_quick_ = 0;
        _close_track(rt);
        status(QStringLiteral("课表：播放器连续多次异常退出，已停止自动续播（请检查播放器路径）"));
        return;
    }

    rt.cur = next;
    rt.pos = 0;
    rt.pos_exact = 0.0;
    rt.duration = 0;
    _safe_call("stop_course", [](ScheduleMediaBackend& b) { b.stop_course(); });
    _start_track(row, rt, 0);
    _persist_progress(cur_ri_, rt);
    status(QStringLiteral("课表：%1 自动播放下一首 %2").arg(name, course_base_name(rt.file_at(rt.cur))));
}

} // namespace brindle::schedule_player
