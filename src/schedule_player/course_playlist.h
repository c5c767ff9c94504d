#pragma once
// What a timetable row plays: its playlist, the file and second at which it
// starts (with the older minutes:seconds reading of stored positions), where
// the next group begins once the loop days are used up, the full path of a
// course file and whether it is a video. Stateless; run on the engine thread.
#include "schedule_mode/media_duration.h"
#include "schedule_mode/schedule_file.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace brindle::schedule_player {

using schedule_mode::ScheduleRow;

// Seconds of a media file from its header; 0 when unknown. The engine uses
// media_duration_sec, whose probe tests replace.
using DurationFn = std::function<double(const QString& path)>;

// How course paths are joined: the host's form, or the Windows form with
// drive letters and "\" that stored timetables may carry.
enum class CoursePathForm { Host, Windows };

QString row_text(const Json& row, const char* key);

// Equal texts, or equal final components (after "/", "\" and a drive "C:").
bool course_file_matches(const QString& stored, const QString& entry);
QString course_base_name(const QString& path);

QStringList build_playlist(const ScheduleRow& row);
int start_index(const QStringList& files, const ScheduleRow& row);
int start_position(const ScheduleRow& row, const QString& file_rel,
                   const DurationFn& duration = schedule_mode::media_duration_sec,
                   CoursePathForm form = CoursePathForm::Host);
// The engine's rule: right after the progress file (else the start file),
// else after the current group start; wraps.
int next_group_start(const QStringList& files, const ScheduleRow& row, int group_start);
bool loop_day_reached(const ScheduleRow& row, const QSet<QString>& played_dates);
QString course_path(const ScheduleRow& row, const QString& file_rel, CoursePathForm form = CoursePathForm::Host);
bool is_video(const QString& file_rel);

} // namespace brindle::schedule_player
