#pragma once
// What the timetable settings window asks of the program that opened it:
// hand a configuration to playback, switch a row's track, start or stop
// playback and show a status text. Every configuration passed here is the
// window's own; the host copies what it keeps, so the window and the
// playback engine never share one object.
#include "schedule_mode/schedule_file.h"

#include <QString>

namespace brindle::schedule_mode {

class ScheduleSettingsHost {
public:
    virtual ~ScheduleSettingsHost() = default;

    // Hands a saved configuration to playback; never throws.
    virtual void _schedule_engine_reload(const ScheduleConfig& cfg) = 0;
    // Plays `file_rel` of row `row` at once; with `set_start` the file also
    // becomes the start of the row's group. Never throws.
    virtual void _schedule_switch_track(int row, const QString& file_rel, bool set_start) = 0;
    // Records the running flag the calendar shows, starts or stops playback
    // with `cfg` (a manual start skips the start reminder) and redraws the
    // calendar. Never throws.
    virtual void _schedule_set_running(bool running, const ScheduleConfig& cfg) = 0;
    virtual void show_status(const QString& text) = 0;
};

} // namespace brindle::schedule_mode
