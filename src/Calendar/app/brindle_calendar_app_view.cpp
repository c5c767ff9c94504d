// The window's read-only views.
#include "Calendar/app/brindle_calendar_app.h"

namespace brindle {

WindowWidgets BrindleCalendarApp::widgets() const
{
    WindowWidgets v;
    v.calc_page = calc_page_;
    v.calc_widget = calc_widget_;
    v.calendar_cells = calendar_cells_;
    v.calendar_grid = calendar_grid_;
    v.calendar_view = calendar_view_;
    v.cloud_storage_action = cloud_storage_action_;
    v.countdown_hour_combo = countdown_hour_combo_;
    v.countdown_min_combo = countdown_min_combo_;
    v.countdown_remain_label = countdown_remain_label_;
    v.countdown_start_btn = countdown_start_btn_;
    v.countdown_timer = countdown_timer_;
    v.device_action = device_action_;
    v.edge_highlight = edge_highlight_;
    v.festival_action = festival_action_;
    v.lock_btn = lock_btn_;
    v.login_btn = login_btn_;
    v.media_thread = media_thread_;
    v.mem_release_autostart_chk = mem_release_autostart_chk_;
    v.mem_release_excludes = mem_release_excludes_;
    v.mem_release_interval = mem_release_interval_;
    v.mem_release_now_btn = mem_release_now_btn_;
    v.mem_release_page = mem_release_page_;
    v.mem_release_status = mem_release_status_;
    v.mem_release_timed_chk = mem_release_timed_chk_;
    v.mem_timer = mem_timer_;
    v.member_action = member_action_;
    v.month_combo = month_combo_;
    v.month_left_btn = month_left_btn_;
    v.month_right_btn = month_right_btn_;
    v.msg_action = msg_action_;
    v.notepad_action = notepad_action_;
    v.notepad_btn = notepad_btn_;
    v.player = player_;
    v.reminder_action = reminder_action_;
    v.reminder_container = reminder_container_;
    v.reminder_table = reminder_table_;
    v.right_widget = right_widget_;
    v.sch_player = sch_player_;
    v.sch_tip_player = sch_tip_player_;
    v.schedule_mode_btn = schedule_mode_btn_;
    v.schedule_settings_btn = schedule_settings_btn_;
    v.shortcuts_settings_action = shortcuts_settings_action_;
    v.splitter = splitter_;
    v.style_action = style_action_;
    v.task_action = task_action_;
    v.task_list = task_list_;
    v.title_bar = title_bar_;
    v.title_label = title_label_;
    v.today_btn = today_btn_;
    v.tool_park_timers = tool_park_timers_;
    v.tools_bar = tools_bar_;
    v.tools_left_bar = tools_left_bar_;
    v.tools_left_toggle_btn = tools_left_toggle_btn_;
    v.tools_tab_btns = tools_tab_btns_;
    v.tools_tab_container = tools_tab_container_;
    v.tools_tab_group = tools_tab_group_;
    v.tools_toggle_btn = tools_toggle_btn_;
    v.tutorial_action = tutorial_action_;
    v.update_action = update_action_;
    v.year_combo = year_combo_;
    v.year_left_btn = year_left_btn_;
    v.year_right_btn = year_right_btn_;
    return v;
}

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
    v.notepad = notepad_.get();
    v.pin_wait_modal = pin_wait_modal_;
    v.pinned_rect = pinned_rect_;
    v.resize_edge = resize_edge_;
    v.schedule_mode = schedule_mode_;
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
