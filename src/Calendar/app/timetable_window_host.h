#pragma once
// What the timetable part and its settings window need of the main window:
// the running switch the grid shows, the media thread, the status line and
// the deferral queue. The window implements it; tests give their own.
#include <QString>

#include <functional>

class QWidget;

namespace brindle {

class TimetableWindowHost {
public:
    virtual ~TimetableWindowHost() = default;
    // The settings window's parent.
    virtual QWidget* main_window() = 0;
    virtual bool is_closing() const = 0;
    virtual bool schedule_running() const = 0;
    virtual void set_schedule_running(bool running) = 0;
    // Redraws the grid after a change of the running switch.
    virtual void apply_schedule_mode_display() = 0;
    // Makes the media thread and its players if they do not exist yet.
    virtual void start_media() = 0;
    virtual void set_status_text(const QString& text) = 0;
    // Redraws the month grid on the next event-loop turn when it shows the
    // timetable; a burst of calls redraws once.
    virtual void refresh_schedule_view() = 0;
};

} // namespace brindle
