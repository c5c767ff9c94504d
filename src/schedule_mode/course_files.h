#pragma once
// The one order of a course folder's files (natural, case-insensitive), the
// reminder sounds of the music folder, and the loop rules of the play modes.
#include "Calendar/core/json_io.h"

#include <QString>
#include <QStringList>
#include <variant>
#include <vector>

namespace brindle::schedule_mode {

// Text runs lower-cased; number runs as their digits without leading zeros,
// so any length compares by value.
struct NaturalNumber {
    std::string digits;
};
using NaturalPart = std::variant<std::u32string, NaturalNumber>;
using NaturalKey = std::vector<NaturalPart>;

NaturalKey _sort_name(const QString& s);
bool natural_less(const NaturalKey& a, const NaturalKey& b);

// Paths relative to `root` with "/" separators; links to folders are not entered.
QStringList scan_course_files(const QString& root);
// Audio file names of the music folder; empty on any failure.
QStringList list_music_files();

struct ModeConstraints {
    bool days_ok;
    bool count_ok;
    QString hint;
};
ModeConstraints mode_constraints(const QString& play_mode);
bool loop_finished(const Json& row, long long days_done, long long count_done);

// Index of the file after the progress file (else the start file), wrapping;
// 0 when neither is in the list.
int next_group_start_after_progress(const QStringList& files, const QString& progress_file, const QString& start_file);

// Lower-cased extension with its dot; leading dots begin none.
QString file_extension(const QString& name);

} // namespace brindle::schedule_mode
