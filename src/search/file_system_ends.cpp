#include "search/file_system_ends.h"

#include "Calendar/search_support/path_policy.h"
#include "search/index_paths.h"

#include <QFileInfo>
#include <mutex>
#include <optional>

namespace brindle {

namespace file_system_ends_detail {

// One file system however often it is mounted; a table without device
// numbers (a test's) tells them apart by type and source.
QString fs_identity(const MountEntry& e)
{
    return e.fs_id.isEmpty() ? e.fs_type + QLatin1Char('\n') + e.device : e.fs_id;
}

} // namespace file_system_ends_detail

using namespace file_system_ends_detail;

FileSystemEnds::FileSystemEnds(const std::vector<MountEntry>& table)
{
    const PathPolicy& policy = PathPolicy::current();
    QSet<QString> seen;
    // A later mount over the same point hides the earlier one.
    for (auto it = table.rbegin(); it != table.rend(); ++it) {
        const QString point = index_normal_path(it->mount_point);
        if (point == QLatin1String("/") || seen.contains(point))
            continue;
        seen.insert(point);
        const MountEntry below = mount_holding(table, policy.parent_of(point));
        if (below.mount_point.isEmpty() || fs_identity(below) != fs_identity(*it))
            points_.append(point);
    }
}

FileSystemEnds FileSystemEnds::now()
{
    const PathPolicy& policy = PathPolicy::current();
    if (policy.is_windows())
        return FileSystemEnds(std::vector<MountEntry>());
    // A change monitor asks on every pass, and the ends cost the square of
    // the mounts (a machine with containers or snaps has hundreds): they are
    // worked out again only when the table changed.
    std::vector<MountEntry> table = policy.mount_table();
    static std::mutex mutex;
    static std::vector<MountEntry> last_table;
    static std::optional<FileSystemEnds> last_ends;
    const std::lock_guard lock(mutex);
    if (!last_ends || table != last_table) {
        last_ends = FileSystemEnds(table);
        last_table = std::move(table);
    }
    return *last_ends;
}

QSet<QString> FileSystemEnds::inside(const QString& root) const
{
    const PathPolicy& policy = PathPolicy::current();
    const QString key = index_root_key(root);
    const QString real = index_root_key(QFileInfo(root).canonicalFilePath());
    QSet<QString> out;
    for (const QString& point : points_) {
        const QString end = index_root_key(point);
        for (const QString& at : {key, real})
            if (!at.isEmpty() && end != at && policy.path_under_nc(end, at))
                out.insert(policy.join_dir_name(key, end.mid(policy.join_dir_name(at, QString()).size())));
    }
    return out;
}

} // namespace brindle
