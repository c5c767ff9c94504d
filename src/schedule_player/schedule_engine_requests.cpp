// Start-now and track switches: the GUI only queues them; the tick carries
// them out first thing, on the engine thread.
#include "schedule_player/schedule_engine.h"

#include "schedule_mode/decimal_text.h"
#include "schedule_player/schedule_engine_internal.h"

#include <cmath>

namespace brindle::schedule_player {

namespace schedule_engine_requests_detail {

std::optional<int> whole_row_index(const Json& value)
{
    double number = 0;
    if (value.is_boolean()) {
        number = value.get<bool>() ? 1 : 0;
    } else if (value.is_number()) {
        number = std::trunc(value.get<double>());
    } else if (value.is_string()) {
        const auto parsed = schedule_mode::read_decimal_integer(QString::fromStdString(value.get<std::string>()));
        if (!parsed)
            return std::nullopt;
        number = static_cast<double>(*parsed);
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(number))
        return std::nullopt;
    // Far outside any table: such a row is simply not found later.
    return static_cast<int>(std::clamp(number, -1e9, 1e9));
}

} // namespace schedule_engine_requests_detail

bool ScheduleEngine::request_switch_track(const Json& row_idx, const QString& file, bool set_start)
{
    const std::optional<int> ri = schedule_engine_requests_detail::whole_row_index(row_idx);
    if (!ri)
        return false;
    {
        std::lock_guard hold(mailbox_->mutex);
        mailbox_->requests.push_back(EngineRequest{EngineRequest::Kind::Switch, *ri, file, set_start});
        wake_locked();
    }
    mailbox_->cv.notify_all();
    return true;
}

bool ScheduleEngine::request_start_now()
{
    const double until = mono() + START_NOW_WINDOW_SEC;
    {
        std::lock_guard hold(mailbox_->mutex);
        mailbox_->skip_reminder_until = until;
        mailbox_->requests.push_back(EngineRequest{EngineRequest::Kind::Restart, 0, {}, false});
        wake_locked();
    }
    mailbox_->cv.notify_all();
    return true;
}

void ScheduleEngine::_drain_requests(std::vector<EngineRequest> requests)
{
    for (const EngineRequest& request : requests) {
        const bool restart = request.kind == EngineRequest::Kind::Restart;
        try {
            if (restart) {
                // The next slot entry starts with fresh cursors; no stop is sent.
                runtimes_.clear();
                active_key_.reset();
                playing_ = false;
            } else {
                _do_switch_track(request.row, request.file, request.set_start);
            }
        } catch (...) {
            errors_ << QStringLiteral("request '%1': %2")
                           .arg(restart ? QStringLiteral("restart") : QStringLiteral("switch"), current_failure_text());
        }
    }
}

void ScheduleEngine::_do_switch_track(int ri, const QString& rel, bool set_start)
{
    Json& all_rows = rows();
    if (ri < 0 || ri >= static_cast<int>(all_rows.size()))
        return;
    Json& stored = all_rows[ri];
    if (!stored.is_object())
        stored = Json::object();
    if (set_start)
        stored["start_file"] = rel.toStdString();
    stored["progress"] = Json{{"file", rel.toStdString()}, {"pos", "00:00"}};
    const ScheduleRow row = stored;
    RowRuntime& rt = _rt(ri, row);
    if (rt.files.isEmpty()) {
        status(QStringLiteral("课表：课程目录里没有可播放的音视频文件"));
        return;
    }
    const QString base = course_base_name(rel);
    int index = 0;
    for (int i = 0; i < rt.files.size(); ++i) {
        if (rt.files[i] == rel || course_base_name(rt.files[i]) == base) {
            index = i;
            break;
        }
    }
    rt.cur = index;
    rt.pos = 0;
    rt.pos_exact = 0.0;
    rt.duration = 0;
    rt.rounds = 0;
    rt.pending_gap = false;
    cur_ri_ = ri;
    chain_quick_ = 0;
    _safe_call("stop_course", [](ScheduleMediaBackend& b) { b.stop_course(); });
    playing_ = false;
    const bool in_slot = active_key_ && active_key_->row == ri;
    if (!in_slot) {
        status(QStringLiteral("课表：已切换到 %1（下节课开始播放）").arg(base));
        _persist_progress(ri, rt, set_start);
        unmerged_.erase(ri);
        return;
    }
    _start_track(row, rt, 0);
    status(QStringLiteral("课表：已切换曲目 %1，从 00:00 开始播放").arg(base));
    _persist_progress(ri, rt, set_start);
    unmerged_.erase(ri);
}

} // namespace brindle::schedule_player
