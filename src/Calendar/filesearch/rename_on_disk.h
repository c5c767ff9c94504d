#pragma once
// A rename in place as the disk makes it, with the checks the user meets in
// this order: the item must still be there, the name new and allowed, and
// nothing of that name beside it, which the rename never replaces. It waits
// on the disk, so the page runs it off the GUI thread; any thread.
#include <QString>

namespace brindle {

// What the disk made of a rename.
struct RenameOnDisk {
    enum class Outcome { Gone, Same, Refused, Clash, Failed, Renamed };
    Outcome outcome = Outcome::Failed;
    QString new_path;
    QString error; // Failed: the system's reason
};

RenameOnDisk rename_on_disk(const QString& old_path, const QString& new_name);

} // namespace brindle
