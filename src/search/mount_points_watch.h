#pragma once
// The system's mount points, of every kind, read again only once the kernel
// says its table changed (a poll of /proc/self/mountinfo), so a change
// monitor can ask on every pass. Where that cannot be opened the table is
// read at each ask.
#include <QHash>
#include <QString>
#include <QStringList>

namespace brindle {

class MountPointsWatch {
public:
    MountPointsWatch();
    ~MountPointsWatch();
    MountPointsWatch(const MountPointsWatch&) = delete;
    MountPointsWatch& operator=(const MountPointsWatch&) = delete;

    // The mount points that appeared or went since the last ask.
    QStringList changed();
    // To poll beside others for POLLPRI (-1 when it cannot be opened); once
    // that poll saw the flag (and so took it down), `reread` gives what changed.
    int fd() const { return fd_; }
    QStringList reread();

private:
    // Each mount point with the number of file systems mounted there.
    static QHash<QString, int> read_points();

    int fd_ = -1;
    QHash<QString, int> points_;
};

} // namespace brindle
