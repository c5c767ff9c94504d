#pragma once
// The host's mount table (/proc/self/mountinfo), in mount order.
#include <QString>
#include <vector>

namespace brindle {

struct MountEntry {
    QString mount_point;
    QString fs_type;
    QString device;
    // The file system's device number ("major:minor", one per file system
    // however often it is mounted) and the folder of it mounted here ("/",
    // or a subfolder for a bind mount or a btrfs subvolume); empty when unknown.
    QString fs_id{};
    QString fs_root{};

    bool operator==(const MountEntry&) const = default;
};

std::vector<MountEntry> read_mount_table();
// The same, read again only once the kernel says the table changed: cheap
// enough to ask on every pass of a change monitor. Any thread.
std::vector<MountEntry> host_mount_table();

// The entry whose mount point holds `path` most closely (later mounts over
// the same point win); empty fields when the table is empty.
MountEntry mount_holding(const std::vector<MountEntry>& table, const QString& path);

} // namespace brindle
