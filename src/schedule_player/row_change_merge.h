#pragma once
// The engine announces each resume point it saved as a row change. A
// configuration held elsewhere (the settings window's) takes only those
// fields, so edits of other fields there that are not yet saved survive.
#include "schedule_mode/schedule_file.h"
#include "schedule_player/schedule_media_backend.h"

namespace brindle::schedule_player {

// Sets the row's "progress" (and "start_file" when the change carries one)
// when row `change.row` exists and still names the same course folder, as
// the store does; false, with `cfg` unchanged, otherwise.
bool merge_row_change(schedule_mode::ScheduleConfig& cfg, const ScheduleRowChange& change);

} // namespace brindle::schedule_player
