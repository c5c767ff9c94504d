#pragma once
// Full paths of change-journal records: the parent folder's reference is
// walked up one file record at a time, with a bounded map of folders already
// resolved (owned by one monitor run). A chain that loops or runs deeper
// than the bound gives no value.
#include <QHash>
#include <QString>
#include <cstdint>
#include <optional>

namespace brindle {

class VolumeDevice;

inline constexpr int USN_DIR_CACHE_CAP = 6000;
inline constexpr int USN_MAX_DEPTH = 4096;

using UsnDirCache = QHash<std::uint64_t, QString>;

// `dl` is the drive text of `_volume_drive_text`.
std::optional<QString> _usn_resolve_dir(VolumeDevice& h, std::uint64_t ref, const QString& dl, UsnDirCache& cache);
std::optional<QString> _usn_resolve_path(VolumeDevice& h, std::uint64_t file_ref, std::uint64_t parent_ref,
                                         const QString& name, const QString& dl, UsnDirCache& cache);

} // namespace brindle
