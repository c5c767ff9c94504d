// The window's side of the narrow hosts its timetable, task windows,
// reminder services, key bindings and styling see.
#include "Calendar/app/brindle_calendar_app.h"
#include "Calendar/app/defer_queue.h"
#include "Calendar/app/deferred_media_player.h"
#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/window_config.h"
#include "Calendar/reminders/countdown.h"
#include "uiset/ui_set_host.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>

namespace brindle {

void BrindleCalendarApp::start_media()
{
    _start_media();
}

bool BrindleCalendarApp::schedule_running() const
{
    return schedule_running_;
}

void BrindleCalendarApp::set_schedule_running(bool running)
{
    schedule_running_ = running;
}

void BrindleCalendarApp::apply_schedule_mode_display()
{
    _apply_schedule_mode_display();
}

void BrindleCalendarApp::refresh_schedule_view()
{
    _defer(0, [this] {
        if (_schedule_view_active())
            refresh_calendar();
    }, QStringLiteral("schedule_grid"));
}

TaskManager& BrindleCalendarApp::task_store()
{
    return *task_manager_;
}

ReminderManager& BrindleCalendarApp::reminder_store()
{
    return *reminder_manager_;
}

void BrindleCalendarApp::open_task_form(const std::optional<QString>& date, const Json& task,
                                        std::function<void()> on_done)
{
    add_task_dialog(date, task, std::move(on_done));
}

void BrindleCalendarApp::refill_today_panel()
{
    refresh_tasks_and_reminders();
}

void BrindleCalendarApp::redraw_month_grid()
{
    features_.grid->refresh_calendar();
}

QObject* BrindleCalendarApp::reminder_player()
{
    return player_;
}

QThread* BrindleCalendarApp::media_thread()
{
    return media_thread_;
}

bool BrindleCalendarApp::media_pending() const
{
    return media_pending_;
}

QLabel* BrindleCalendarApp::clock_label()
{
    return status_label_;
}

void BrindleCalendarApp::tick_countdown()
{
    if (countdown_)
        countdown_->update_countdown();
}

QWidget* BrindleCalendarApp::main_window()
{
    return this;
}

bool BrindleCalendarApp::is_closing() const
{
    return closing_;
}

void BrindleCalendarApp::defer(double ms, std::function<void()> fn, const QString& key)
{
    _defer(ms, std::move(fn), key);
}

bool BrindleCalendarApp::has_deferred(const QString& key) const
{
    return defer_queue_->contains(key);
}

void BrindleCalendarApp::open_file_search_tool()
{
    _open_file_search_tool();
}

void BrindleCalendarApp::set_user_minimized(bool on)
{
    user_minimized_ = on;
}

void BrindleCalendarApp::set_status_text(const QString& text)
{
    if (status_label_)
        status_label_->setText(text);
}

QWidget* BrindleCalendarApp::lock_button()
{
    return lock_btn_;
}

QWidget* BrindleCalendarApp::settings_button()
{
    return settings_btn_;
}

QWidget* BrindleCalendarApp::search_tool_button()
{
    return search_tool_btn_;
}

WindowConfig& BrindleCalendarApp::window_config()
{
    return *window_config_;
}

MainWindowWidgets BrindleCalendarApp::style_widgets() const
{
    MainWindowWidgets m;
    m.title_bar = title_bar_;
    m.title_label = title_label_;
    m.login_btn = login_btn_;
    m.settings_btn = settings_btn_;
    m.lock_btn = lock_btn_;
    m.min_btn = min_btn_;
    m.max_btn = max_btn_;
    m.close_btn = close_btn_;
    m.year_combo = year_combo_;
    m.month_combo = month_combo_;
    m.today_btn = today_btn_;
    m.year_left_btn = year_left_btn_;
    m.year_right_btn = year_right_btn_;
    m.month_left_btn = month_left_btn_;
    m.month_right_btn = month_right_btn_;
    m.week_header_widget = week_header_widget_;
    m.week_labels = week_labels_;
    m.calendar_grid = calendar_grid_;
    m.status_label = status_label_;
    m.notepad_btn = notepad_btn_;
    m.search_tool_btn = search_tool_btn_;
    m.tools_toggle_btn = tools_toggle_btn_;
    m.calc_open_btn = calc_open_btn_;
    m.countdown_start_btn = countdown_start_btn_;
    m.schedule_mode_btn = schedule_mode_btn_;
    m.schedule_settings_btn = schedule_settings_btn_;
    m.countdown_label = countdown_label_;
    m.colon_label = colon_label_;
    m.countdown_remain_label = countdown_remain_label_;
    m.countdown_hour_combo = countdown_hour_combo_;
    m.countdown_min_combo = countdown_min_combo_;
    m.settings_menu = settings_menu_;
    return m;
}

QList<QPushButton*> BrindleCalendarApp::tools_tab_buttons() const
{
    return tools_tab_btns_;
}

QPushButton* BrindleCalendarApp::tools_left_toggle() const
{
    return tools_left_toggle_btn_;
}

bool BrindleCalendarApp::in_startup() const
{
    return in_startup_;
}

void BrindleCalendarApp::set_auto_start_mark(bool checked)
{
    if (auto_start_action_)
        auto_start_action_->setChecked(checked);
}

} // namespace brindle
