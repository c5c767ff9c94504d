#include "search/nested_roots.h"

#include "Calendar/search_support/path_policy.h"
#include "search/file_system_ends.h"
#include "search/index_paths.h"

#include <algorithm>

namespace brindle {

QStringList NestedRoots::mount_points()
{
    return FileSystemEnds::now().points();
}

NestedRoots::NestedRoots(const QStringList& roots) : NestedRoots(roots, mount_points()) { }

NestedRoots::NestedRoots(const QStringList& roots, const QStringList& mount_points) : roots_(roots)
{
    const PathPolicy& policy = PathPolicy::current();
    for (const QString& root : roots)
        keys_.append(index_root_key(root));
    for (int i = 0; i < keys_.size(); ++i)
        outer_first_.push_back(i);
    std::stable_sort(outer_first_.begin(), outer_first_.end(),
                     [this](int a, int b) { return keys_[a].size() < keys_[b].size(); });
    for (const QString& mount_point : mount_points) {
        const QString key = index_root_key(mount_point);
        for (const QString& root : std::as_const(keys_))
            if (key != root && policy.path_under_nc(key, root) && !inner_mounts_.contains(key))
                inner_mounts_.append(key);
    }
}

bool NestedRoots::holds(int index, const QString& key) const
{
    const PathPolicy& policy = PathPolicy::current();
    const QString& root = keys_[index];
    if (key == root || !policy.path_under_nc(key, root))
        return false;
    for (const QString& mount : inner_mounts_)
        if (mount != root && policy.path_under_nc(mount, root) && policy.path_under_nc(key, mount))
            return false;
    return true;
}

NestedRoots::Holding NestedRoots::holding(const QString& path) const
{
    const QString key = index_root_key(path);
    Holding found;
    for (int i : outer_first_)
        if (holds(i, key))
            found.push_back(i);
    if (found.empty()) {
        const int self = int(keys_.indexOf(key));
        if (self >= 0)
            found.push_back(self);
    }
    return found;
}

QStringList NestedRoots::inside(int index) const
{
    std::vector<int> nested;
    for (int i = 0; i < keys_.size(); ++i)
        if (holds(index, keys_[i]))
            nested.push_back(i);
    QStringList out;
    for (int i : nested) {
        bool within_another = false;
        for (int j : nested)
            within_another = within_another || (j != i && holds(j, keys_[i]));
        if (!within_another && !out.contains(roots_[i]))
            out.append(roots_[i]);
    }
    return out;
}

} // namespace brindle
