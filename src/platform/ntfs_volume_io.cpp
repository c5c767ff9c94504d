#include "platform/ntfs_volume_io.h"

#include "platform/mount_table.h"
#include "platform/ntfs_image.h"

#include <QStringList>
#include <sys/stat.h>

namespace brindle {

namespace ntfs_volume_io_detail {

bool lies_under(const QString& path, const QString& root)
{
    if (root == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == root
        || (path.startsWith(root) && path.size() > root.size() && path[root.size()] == QLatin1Char('/'));
}

} // namespace ntfs_volume_io_detail

bool NtfsVolumeIo::is_ntfs_type(const QString& fs_type)
{
    return fs_type == QLatin1String("ntfs") || fs_type == QLatin1String("ntfs3") || fs_type == QLatin1String("fuseblk");
}

void NtfsVolumeIo::map_image(const QString& mount_point, const QString& image)
{
    std::lock_guard lock(mutex_);
    images_.insert(mount_point, image);
}

std::unique_ptr<VolumeDevice> NtfsVolumeIo::open_volume(const QString& drive, std::uint32_t* error)
{
    QString source;
    {
        std::lock_guard lock(mutex_);
        source = images_.value(drive);
    }
    if (source.isEmpty()) {
        MountEntry entry;
        for (const MountEntry& e : read_mount_table())
            if (e.mount_point == drive)
                entry = e;
        if (entry.mount_point.isEmpty()) {
            *error = win_error::FILE_NOT_FOUND;
            return nullptr;
        }
        if (!is_ntfs_type(entry.fs_type) || !entry.device.startsWith(QLatin1Char('/'))) {
            *error = win_error::UNRECOGNIZED_VOLUME;
            return nullptr;
        }
        source = entry.device;
    }
    return NtfsImage::open(source, error);
}

std::optional<std::uint64_t> NtfsVolumeIo::dir_record_number(const QString& path)
{
    QString mount;
    QString image;
    {
        std::lock_guard lock(mutex_);
        for (auto it = images_.cbegin(); it != images_.cend(); ++it)
            if (ntfs_volume_io_detail::lies_under(path, it.key()) && it.key().size() >= mount.size()) {
                mount = it.key();
                image = it.value();
            }
    }
    if (!image.isEmpty()) {
        std::uint32_t error = 0;
        auto volume = NtfsImage::open(image, &error);
        if (!volume)
            return std::nullopt;
        const QStringList parts = path.mid(mount.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        return volume->lookup_folder(parts);
    }
    const MountEntry entry = mount_holding(read_mount_table(), path);
    if (!is_ntfs_type(entry.fs_type))
        return std::nullopt;
    struct stat st { };
    if (::lstat(path.toLocal8Bit().constData(), &st) != 0)
        return std::nullopt;
    return std::uint64_t(st.st_ino) & 0xFFFFFFFFFFFFULL;
}

namespace volume_io_detail {

std::mutex& slot_mutex()
{
    static std::mutex m;
    return m;
}

std::shared_ptr<VolumeIo>& slot()
{
    static std::shared_ptr<VolumeIo> s;
    return s;
}

} // namespace volume_io_detail

VolumeIo& VolumeIo::current()
{
    std::lock_guard lock(volume_io_detail::slot_mutex());
    auto& s = volume_io_detail::slot();
    if (!s)
        s = std::make_shared<NtfsVolumeIo>();
    return *s;
}

void VolumeIo::set_current(std::shared_ptr<VolumeIo> io)
{
    std::lock_guard lock(volume_io_detail::slot_mutex());
    // A reader may still hold the layer being replaced.
    static std::vector<std::shared_ptr<VolumeIo>> retired;
    if (volume_io_detail::slot())
        retired.push_back(volume_io_detail::slot());
    volume_io_detail::slot() = std::move(io);
}

} // namespace brindle
