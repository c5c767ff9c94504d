#pragma once
// Preview pictures go to a folder only this user can enter, under names that
// are created exclusively, so no other local user can plant a file or link
// where a preview is written, and two previews in one millisecond never share
// a name.
#include <QString>

namespace brindle {

// $XDG_RUNTIME_DIR/brindlecal, else <temp>/brindlecal-<uid>: created 0700,
// refused when it is a link or belongs to someone else. Empty on failure.
QString private_temp_dir();

// Creates an empty file "<prefix><ms since epoch>[_n].png" in that folder and
// returns its path; empty on failure.
QString reserve_preview_png(const QString& prefix);

} // namespace brindle
