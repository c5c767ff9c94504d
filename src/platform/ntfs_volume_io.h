#pragma once
// Linux back end of the volume layer: a drive is an NTFS mount point whose
// raw device the user can read, or an image file mapped to a folder path
// (tests and benchmarks). A folder's record number is its inode number on
// an NTFS mount and a name lookup in an image.
#include "platform/volume_io.h"

#include <QHash>
#include <QString>
#include <mutex>

namespace brindle {

class NtfsVolumeIo final : public VolumeIo {
public:
    std::unique_ptr<VolumeDevice> open_volume(const QString& drive, std::uint32_t* error) override;
    std::optional<std::uint64_t> dir_record_number(const QString& path) override;

    // Paths at or under `mount_point` are served from the image at `image`.
    void map_image(const QString& mount_point, const QString& image);

    static bool is_ntfs_type(const QString& fs_type);

private:
    std::mutex mutex_;
    QHash<QString, QString> images_; // mount point -> image file
};

} // namespace brindle
