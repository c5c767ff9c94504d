#pragma once
// Where another file system starts: the one rule every walk and watch of
// the index keeps (the build, the verification, the monitor's rescans and
// watches, the page's folder watcher and its watch registration). A folder
// is such an end when the mount table has a file system mounted on it (the
// last one mounted over that point) other than the one holding its parent
// folder: a disk, a tmpfs, /proc, a bind of another disk's folder. A bind
// mount of the same file system is no end, so its files are listed under
// its path as well, as find -xdev lists them; a btrfs subvolume that is not
// a mount point is no end either, though its device number differs. A loop
// (a bind of an ancestor) is kept out by the walks themselves (WalkChain).
// Immutable once made; paths in any spelling.
#include "platform/mount_table.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

namespace brindle {

class FileSystemEnds {
public:
    explicit FileSystemEnds(const std::vector<MountEntry>& table);
    // From the current path policy's mount table, read now (the ends are
    // worked out again only when it changed); none on Windows, where a
    // path's drive or share is the start of the path.
    static FileSystemEnds now();

    // Every end's mount point, in the table's spelling.
    const QStringList& points() const { return points_; }
    // The ends strictly inside `root`, as index_root_key keys spelled under
    // the root as given: a root reached through a link is matched by the
    // folder it leads to.
    QSet<QString> inside(const QString& root) const;

private:
    QStringList points_;
};

} // namespace brindle
