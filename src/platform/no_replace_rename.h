#pragma once
// A rename that never replaces what is at the target: renameat2 with
// RENAME_NOREPLACE, and where the file system does not support that flag,
// link + unlink for files (a folder then fails rather than risk a replace).
// Windows renames refuse an existing target by themselves; this gives Linux
// the same promise without a check-then-rename race.
#include <QString>

namespace brindle {

struct NoReplaceRename {
    enum class Outcome { Renamed, TargetExists, Failed };
    Outcome outcome = Outcome::Failed;
    QString error; // the system's text when Failed
};

NoReplaceRename rename_no_replace(const QString& from, const QString& to);

} // namespace brindle
