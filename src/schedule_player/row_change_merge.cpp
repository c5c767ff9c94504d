#include "schedule_player/row_change_merge.h"

namespace brindle::schedule_player {

bool merge_row_change(schedule_mode::ScheduleConfig& cfg, const ScheduleRowChange& change)
{
    if (!cfg.is_object() || !cfg.contains("rows") || !cfg["rows"].is_array())
        return false;
    Json& rows = cfg["rows"];
    if (change.row < 0 || change.row >= static_cast<int>(rows.size()) || !rows[change.row].is_object())
        return false;
    Json& row = rows[change.row];
    if (row.value("course_dir", Json()) != Json(change.course_dir.toStdString()))
        return false;
    row["progress"] = Json{{"file", change.file.toStdString()}, {"pos", change.pos.toStdString()}};
    if (change.start_file)
        row["start_file"] = change.start_file->toStdString();
    return true;
}

} // namespace brindle::schedule_player
