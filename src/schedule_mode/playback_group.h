#pragma once
// A course row's playback group: the run of files from the row's start file
// that just fills the row's earliest slot of the week. The settings dialog
// and the playback engine both call compute_group_range, so the range the
// dialog shows is the range the engine plays.
#include "schedule_mode/schedule_file.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace brindle::schedule_mode {

// Seconds per relative path as written in the file list. Entries are added
// for every file measured (0.0 included) and never refreshed; a map is used
// from one thread only.
using DurationCache = QHash<QString, double>;

// Half-open range of indexes into the file list; (0, 0) for an empty list.
struct PlaybackGroup {
    int start = 0;
    int end = 0;
    friend bool operator==(const PlaybackGroup&, const PlaybackGroup&) = default;
};

// Length in seconds of the usable slot with the earliest start (the longest
// of equal starts) on `weekday` (0 = Monday), or over the whole week when
// none is given; 0.0 when there is none.
double first_slot_seconds(const ScheduleRow& row, std::optional<int> weekday = std::nullopt);

// One past the file whose playing time, added from `start_idx` (held within
// the list), reaches `first_seconds`; the list's size when it never does or
// when `first_seconds` ≤ 0. Files after the end are not measured.
int group_end_by_duration(const QStringList& files, const QString& course_dir, double first_seconds,
                          long long start_idx, DurationCache* cache = nullptr);

PlaybackGroup compute_group_range(const QStringList& files, const QString& course_dir, const ScheduleRow& row,
                                  DurationCache* cache = nullptr);

} // namespace brindle::schedule_mode
