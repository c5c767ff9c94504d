#include "platform/mount_table.h"

#include <QFile>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <unistd.h>

namespace brindle {

namespace mount_table_detail {

// Mount table fields escape blanks and backslashes as octal triples.
QString unescape_field(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int v = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(v));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QString::fromUtf8(out);
}

bool holds(const QString& mount_point, const QString& path)
{
    if (mount_point == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == mount_point
        || (path.startsWith(mount_point) && path.size() > mount_point.size()
            && path[mount_point.size()] == QLatin1Char('/'));
}

} // namespace mount_table_detail

std::vector<MountEntry> read_mount_table()
{
    std::vector<MountEntry> out;
    QFile f(QStringLiteral("/proc/self/mountinfo"));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf(QByteArray("-"));
        if (fields.size() < 5 || dash < 0 || dash + 2 >= fields.size())
            continue;
        out.push_back({mount_table_detail::unescape_field(fields[4]), QString::fromUtf8(fields[dash + 1]),
                       mount_table_detail::unescape_field(fields[dash + 2]), QString::fromUtf8(fields[2]),
                       mount_table_detail::unescape_field(fields[3])});
    }
    return out;
}

std::vector<MountEntry> host_mount_table()
{
    static std::mutex mutex;
    static std::vector<MountEntry> table;
    // Kept open for the process: the kernel flags a change of the table once
    // per open file, and this poll takes the flag down.
    static const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    static bool read_once = false;
    std::lock_guard lock(mutex);
    pollfd p{fd, POLLPRI, 0};
    const bool changed = fd < 0 || (::poll(&p, 1, 0) > 0 && (p.revents & (POLLPRI | POLLERR)));
    if (changed || !read_once) {
        table = read_mount_table();
        read_once = true;
    }
    return table;
}

MountEntry mount_holding(const std::vector<MountEntry>& table, const QString& path)
{
    MountEntry best;
    for (const MountEntry& e : table)
        if (mount_table_detail::holds(e.mount_point, path) && e.mount_point.size() >= best.mount_point.size())
            best = e;
    return best;
}

} // namespace brindle
