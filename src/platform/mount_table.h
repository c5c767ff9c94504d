#pragma once
// The host's mount table (/proc/self/mountinfo), in mount order.
#include <QString>
#include <vector>

namespace brindle {

struct MountEntry {
    QString mount_point;
    QString fs_type;
    QString device;
};

std::vector<MountEntry> read_mount_table();

// The entry whose mount point holds `path` most closely (later mounts over
// the same point win); empty fields when the table is empty.
MountEntry mount_holding(const std::vector<MountEntry>& table, const QString& path);

} // namespace brindle
