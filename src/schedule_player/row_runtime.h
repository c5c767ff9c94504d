#pragma once
// The engine's playback cursor of one timetable row, in memory only: what
// survives a restart of the program is the row's stored progress.
#include "schedule_mode/playback_group.h"
#include "schedule_mode/schedule_file.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace brindle::schedule_player {

struct RowRuntime {
    QStringList files;          // relative paths in playing order
    int cur = 0;                // index in files
    int pos = 0;                // whole seconds played in the current file
    double pos_exact = 0.0;     // the same with its fraction
    int duration = 0;           // length of the current file; 0 while unknown
    double track_started = 0.0; // monotonic seconds; 0.0: no file open
    int group_start = 0;
    std::optional<int> group_end; // exclusive; none until fixed
    schedule_mode::DurationCache dur_cache;
    QSet<QString> played_dates;       // day keys
    int rounds = 0;                   // single-track loop replays
    QString last_day;                 // day key of the last slot entry
    std::optional<QString> dir_stamp; // the course folder `files` was built from
    bool pending_gap = false;         // a course start waits for its reminder
    double pending_at = 0.0;
    std::optional<schedule_mode::ScheduleRow> pending_row;

    // The file at `idx`, wrapping past the end; empty for no files or idx < 0.
    QString file_at(int idx) const;
};

} // namespace brindle::schedule_player
