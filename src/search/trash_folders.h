#pragma once
// The trash folders a delete moves items into (the freedesktop trash): the
// home trash, and on other disks ".Trash" (shared, a folder per user in it)
// and ".Trash-<uid>". What lies in them was deleted, so the index never
// holds them: a deleted item must not come back as a result. The names are
// reserved by the trash specification and taken wherever they stand (a disk
// searched from a folder above its mount point, or a copy of a disk). Paths
// in the host form only; Windows-form paths have no such folders. Immutable
// after construction; any thread.
#include <QString>

namespace brindle {

class TrashFolders {
public:
    // The home trash as it is now and this user's per-disk name.
    TrashFolders();

    // `path` (normalised) is a trash folder or lies inside one.
    bool holds(const QString& path) const;

private:
    bool active_ = false;
    QString home_;     // the home trash, normalised
    QString own_name_; // ".Trash-<uid>"
};

} // namespace brindle
