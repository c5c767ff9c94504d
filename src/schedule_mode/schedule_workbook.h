#pragma once
// The timetable's exchange file: an .xlsx workbook of two sheets ("全局设置"
// with the global settings, "课程" with one line per row) whose cells are all
// text, and on import also a JSON file shaped like schedule.json. Neither call
// touches schedule.json; storing an imported configuration is the caller's
// business. Failures throw std::runtime_error whose what() is a Chinese text
// (UTF-8) for the user.
#include "schedule_mode/schedule_file.h"

#include <QString>
#include <array>

namespace brindle::schedule_mode {

inline constexpr const char* XLSX_GLOBAL_SHEET = "全局设置";
inline constexpr const char* XLSX_COURSE_SHEET = "课程";
inline constexpr std::array<const char*, 8> XLSX_GLOBAL_KEYS = {"version",          "first_col",      "audio_player",
                                                                "video_player",     "pre_start_ring", "pre_end_ring",
                                                                "reminder_seconds", "running"};
inline constexpr std::array<const char*, 10> XLSX_COURSE_COLS = {
    "name",       "weekdays", "start_reminder", "end_reminder", "course_dir",
    "start_file", "progress", "play_mode",      "loop_days",    "loop_count"};

// Writes the normalised `cfg` to `path` (its folder created when missing) and
// returns `path`; the file appears under its name only when complete.
QString export_config(const ScheduleConfig& cfg, const QString& path);

// Reads a workbook (.xlsx/.xlsm, any case) or else a JSON file into a
// normalised configuration. Player paths that do not name an existing
// executable file are emptied: an imported file must not pick the programs
// the timetable starts by itself.
ScheduleConfig import_config(const QString& path);

// The workbook's configuration before checking and normalisation.
Json _import_config_xlsx(const QString& path);

} // namespace brindle::schedule_mode
