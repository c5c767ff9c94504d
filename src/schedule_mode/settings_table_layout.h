#pragma once
// The fixed shape of the timetable settings table: which columns fit their
// content, the starting widths, the combo widths and the item roles.
#include <Qt>
#include <array>

namespace brindle::schedule_mode {

inline constexpr int SETTINGS_COLUMN_COUNT = 16;
inline constexpr int COL_NAME = 0;
inline constexpr int COL_FIRST_DAY = 1; // Monday; Sunday is 7
inline constexpr int COL_START_REMINDER = 8;
inline constexpr int COL_END_REMINDER = 9;
inline constexpr int COL_COURSE_DIR = 10;
inline constexpr int COL_TRACK = 11;
inline constexpr int COL_PROGRESS = 12;
inline constexpr int COL_PLAY_MODE = 13;
inline constexpr int COL_LOOP_DAYS = 14;
inline constexpr int COL_LOOP_COUNT = 15;

inline constexpr std::array<int, 10> FIT_COLS = {0, 1, 2, 3, 4, 5, 6, 7, 14, 15};
inline constexpr std::array<int, 3> FIXED_COLS = {8, 9, 10};
inline constexpr std::array<int, 2> DIALOG_COL_SET = {11, 13};

inline constexpr int FIXED_COL_WIDTH = 100;
inline constexpr int DIALOG_COL_WIDTH = 120;
inline constexpr int DIALOG_POPUP_WIDTH = 200;
inline constexpr int RING_COMBO_WIDTH = DIALOG_COL_WIDTH + 50;
inline constexpr int AUTO_COL_MIN = 60;
inline constexpr int AUTO_COL_MAX = 180;
inline constexpr int AUTO_COL_MAX_WEEK = 130;
inline constexpr int TWO_HANZI_PAD = 16;

// Set on a course file outside the row's playback group of today.
inline constexpr int TRACK_OUT_OF_RANGE_ROLE = Qt::UserRole + 31;
// The progress cell's own tooltip, before the row's unplayable files.
inline constexpr int PROGRESS_BASE_TIP_ROLE = Qt::UserRole + 32;

inline constexpr bool is_weekday_column(int col)
{
    return col >= 1 && col <= 7;
}

} // namespace brindle::schedule_mode
