// The window's side of the narrow hosts its timetable, task windows,
// reminder services and key bindings see.
#include "Calendar/app/brindle_calendar_app.h"
#include "Calendar/app/defer_queue.h"
#include "Calendar/app/deferred_media_player.h"
#include "Calendar/core/guarded_thread.h"
#include "Calendar/reminders/countdown.h"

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

} // namespace brindle
