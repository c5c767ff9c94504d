// The window's snapshot of its state.
#include "Calendar/app/brindle_calendar_app.h"

namespace brindle {

WindowStateView BrindleCalendarApp::state() const
{
    WindowStateView v;
    v.closing = closing_;
    v.cloud_guard = cloud_guard_.get();
    v.cloud_logged_in = cloud_logged_in_;
    v.cloud_sync_busy = cloud_sync_busy_;
    v.cloud_sync_jobs = &cloud_sync_jobs_;
    v.cloud_sync_seq = cloud_sync_seq_;
    v.countdown = countdown_.get();
    v.current_month = current_month_;
    v.current_year = current_year_;
    v.drag_pos = drag_pos_;
    v.drag_start_geom = drag_start_geom_;
    v.drag_start_pos = drag_start_pos_;
    v.festival_manager = festival_manager_.get();
    v.file_search_initialized = file_search_initialized_;
    v.holiday_manager = holiday_manager_;
    v.holiday_refresh = holiday_refresh_;
    v.holiday_run_no = holiday_run_no_;
    v.in_startup = in_startup_;
    v.lock_minimize_at = lock_minimize_at_;
    v.need_holiday = need_holiday_;
    v.mem_release_service_running = _mem_release_service_running();
    v.mem_release_running = _mem_release_running();
    v.self_release_running = self_release_running_;
    v.notepad = notepad_.get();
    v.pin_wait_modal = pin_wait_modal_;
    v.pinned_rect = pinned_rect_;
    v.resize_edge = resize_edge_;
    v.schedule_mode = schedule_mode_;
    v.schedule_running = schedule_running_;
    v.schedule_engine = schedule_engine_;
    v.schedule_settings_busy = schedule_settings_busy_;
    v.task_dlg_open = task_dlg_open_;
    v.task_manager = task_manager_.get();
    v.tool_park_ms = tool_park_ms_;
    v.tools_cur_page = tools_cur_page_;
    v.tools_left_collapsed = tools_left_collapsed_;
    v.tools_mode = tools_mode_;
    v.user_minimized = user_minimized_;
    return v;
}

} // namespace brindle
