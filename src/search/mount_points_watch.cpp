#include "search/mount_points_watch.h"

#include "platform/mount_table.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace brindle {

MountPointsWatch::MountPointsWatch() : fd_(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC)), points_(read_points())
{
}

MountPointsWatch::~MountPointsWatch()
{
    if (fd_ >= 0)
        ::close(fd_);
}

QStringList MountPointsWatch::changed()
{
    if (fd_ >= 0) {
        // The kernel flags the table's change once per open file, and this
        // poll takes the flag down.
        pollfd p{fd_, POLLPRI, 0};
        if (::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLPRI | POLLERR)))
            return {};
    }
    return reread();
}

QStringList MountPointsWatch::reread()
{
    QHash<QString, int> now = read_points();
    QStringList out;
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (points_.value(it.key()) != it.value())
            out.append(it.key());
    for (auto it = points_.cbegin(); it != points_.cend(); ++it)
        if (!now.contains(it.key()))
            out.append(it.key());
    points_ = std::move(now);
    return out;
}

QHash<QString, int> MountPointsWatch::read_points()
{
    QHash<QString, int> out;
    for (const MountEntry& e : read_mount_table())
        ++out[e.mount_point];
    return out;
}

} // namespace brindle
