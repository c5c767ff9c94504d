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
    _defer(
        0,
        [this] {
            if (_schedule_view_active())
                refresh_calendar();
        },
        QStringLiteral("schedule_grid"));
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
    return ui_.player;
}

QThread* BrindleCalendarApp::media_thread()
{
    return ui_.media_thread;
}

bool BrindleCalendarApp::media_pending() const
{
    return media_pending_;
}

QLabel* BrindleCalendarApp::clock_label()
{
    return ui_.status_label;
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
    if (ui_.status_label)
        ui_.status_label->setText(text);
}

QWidget* BrindleCalendarApp::lock_button()
{
    return ui_.lock_btn;
}

QWidget* BrindleCalendarApp::settings_button()
{
    return ui_.settings_btn;
}

QWidget* BrindleCalendarApp::search_tool_button()
{
    return ui_.search_tool_btn;
}

WindowConfig& BrindleCalendarApp::window_config()
{
    return *window_config_;
}

MainWindowWidgets BrindleCalendarApp::style_widgets() const
{
    return ui_;
}

QList<QPushButton*> BrindleCalendarApp::tools_tab_buttons() const
{
    return ui_.tools_tab_btns;
}

QPushButton* BrindleCalendarApp::tools_left_toggle() const
{
    return ui_.tools_left_toggle_btn;
}

bool BrindleCalendarApp::in_startup() const
{
    return in_startup_;
}

void BrindleCalendarApp::set_auto_start_mark(bool checked)
{
    if (ui_.auto_start_action)
        ui_.auto_start_action->setChecked(checked);
}

} // namespace brindle
