#pragma once
// The fixed choices of the timetable file: its name, row count, day names,
// play modes, first-column titles, reminder bounds and media extensions.
#include <QString>
#include <QStringList>
#include <set>
#include <string>

namespace brindle::schedule_mode {

inline constexpr const char* CONFIG_FILE_NAME = "schedule.json";
inline constexpr int DEFAULT_ROWS = 10;
inline constexpr int DEFAULT_REMINDER_SEC = 60;
inline constexpr int MAX_REMINDER_SEC = 3600;
inline constexpr const char* PRE_START_RING_KEY = "pre_start_ring";
inline constexpr const char* PRE_END_RING_KEY = "pre_end_ring";

// Index = weekday key: 0 = Monday … 6 = Sunday.
const QStringList& weekdays();
// The first mode is the default.
const QStringList& play_modes();
const QStringList& first_col_choices();

// Lower case, with the dot.
const std::set<std::string>& audio_exts();
const std::set<std::string>& video_exts();
const std::set<std::string>& course_exts();

// The sixteen titles of the settings dialog's course table.
QStringList column_titles(const QString& first);

} // namespace brindle::schedule_mode
